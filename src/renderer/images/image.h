// The image manager: pictures as textures. Each is loaded once, and all of them live until the renderer shuts down.
#pragma once

#include <cstdint>
#include <span>

#include "renderer/vulkan/texture.h"

constexpr int MAX_DRAWIMAGES = 2048;
constexpr int MAX_SCRATCH_IMAGES = 16;
constexpr int BYTES_PER_PIXEL = 4;  // pixels are red, green, blue and alpha, in rows from the top

enum imageFlag_t : uint32_t {
    IMAGE_MIPMAP = 0x1,
    IMAGE_PICMIP = 0x2,
    IMAGE_CLAMP_TO_EDGE = 0x4,
    IMAGE_CLAMP_TO_BORDER = 0x8,
    IMAGE_LIGHTMAP = 0x10,
    IMAGE_NO_COLOR_CORRECTION = 0x20,
    IMAGE_FULL_DEPTH = 0x40,  // 32-bit texels whatever r_texturebits says
    IMAGE_KEEP_SIZE = 0x80,   // not rounded to a power of two
    IMAGE_VIDEO = 0x100,
    IMAGE_SHIFT_LIGHTING = 0x200,
};

struct texImage_t {
    const char* name;
    const char* fileName;  // the last component of the file's path; `name` itself when the two are the same
    texImage_t* hashNext;
    int width, height;  // of the source
    uint32_t flags;
    int frameUsed;
    vk_texture_t texture;  // its description has the size that was uploaded
};

struct standardImages_t {
    texImage_t* missing;  // the default image
    texImage_t* black;
    texImage_t* white;
    texImage_t* identityLight;
    texImage_t* dynamicLight;
    texImage_t* fog;
};

inline standardImages_t standardImages;

// Builds the colour tables and makes the standard images.
void R_ImageSystemInit();

// Destroys the textures and forgets the records, which lie on the hunk.
void R_DeleteAllImages();

// Finds a loaded image, or loads it from a file of that name with this or any other known extension; null without one.
texImage_t* R_FindImageFile(const char* name, uint32_t flags);

// `fileName` may be null. No pixels stand for zeros. A name of 64 characters or a full table is a drop error.
texImage_t* R_CreateImage(const char* name, const char* fileName, std::span<const uint8_t> pixels, int width,
                          int height, uint32_t flags);

// Gives a video's image new pixels, which may be of another size.
void R_ReplaceImagePixels(texImage_t& image, std::span<const uint8_t> pixels, int width, int height);

// The image that shows a video, or null while there is none; and the same, made from these pixels if need be.
texImage_t* R_FindScratchImage(int videoHandle);
texImage_t* R_ScratchImage(int videoHandle, std::span<const uint8_t> pixels, int width, int height);

// In the order of their making.
std::span<texImage_t* const> R_Images();

// Chooses the filters of mipmapped images by a name such as "GL_LINEAR_MIPMAP_NEAREST".
void R_SetTextureMode(const char* name);

// The command `imagelist`.
void R_PrintImageList();
