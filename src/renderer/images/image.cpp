/*
 * Keeps the table of textures and finds, makes, replaces and destroys them. A request goes through
 * FindLoaded and, on a miss, through the file readers to Create, which records the image and has
 * Upload prepare the pixels and fill the texture. Videos use numbered slots, whose images stand in
 * the same table. The lists hold pointers to records on the hunk, so R_DeleteAllImages clears them
 * together. R_ImageSystemInit empties the lists too, so it must run before the first image is
 * made.
 */
#include "renderer/images/image.h"

#include <array>
#include <cstring>

#include "base/error.h"
#include "base/path.h"
#include "base/text.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/readers.h"
#include "renderer/images/standard_images.h"
#include "renderer/images/texels.h"
#include "renderer/imports.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"
#include "renderer/vulkan/frame.h"

namespace {

constexpr uint32_t IMAGE_HASH_SIZE = 1024;
// Keeping the size lets the next frame of a video match the texture, so that R_ReplaceImagePixels
// can overwrite it.
constexpr uint32_t SCRATCH_IMAGE_FLAGS = IMAGE_CLAMP_TO_EDGE | IMAGE_KEEP_SIZE | IMAGE_VIDEO;

struct textureModeName_t {
    const char* name;
    vk_texture_mode_t mode;
};

constexpr textureModeName_t TEXTURE_MODES[] = {
    {"GL_NEAREST", {FILTER_NEAREST, FILTER_NEAREST}},
    {"GL_LINEAR", {FILTER_LINEAR, FILTER_LINEAR}},
    {"GL_NEAREST_MIPMAP_NEAREST", {FILTER_NEAREST_MIPMAP_NEAREST, FILTER_NEAREST}},
    {"GL_LINEAR_MIPMAP_NEAREST", {FILTER_LINEAR_MIPMAP_NEAREST, FILTER_LINEAR}},
    {"GL_NEAREST_MIPMAP_LINEAR", {FILTER_NEAREST_MIPMAP_LINEAR, FILTER_NEAREST}},
    {"GL_LINEAR_MIPMAP_LINEAR", {FILTER_LINEAR_MIPMAP_LINEAR, FILTER_LINEAR}},
};

struct {
    std::array<texImage_t*, MAX_DRAWIMAGES> table;
    size_t count;
    std::array<texImage_t*, IMAGE_HASH_SIZE> buckets;
    std::array<texImage_t*, MAX_SCRATCH_IMAGES> scratch;
} images;

// Given to textures as they are created; R_SetTextureMode has to update the existing ones itself.
vk_texture_mode_t textureMode;

texImage_t* FindLoaded(std::string_view name) {
    texImage_t* image = images.buckets[Path_Hash(name, IMAGE_HASH_SIZE)];
    while (image && !Str_EqualNoCase(image->name, name)) image = image->hashNext;
    return image;
}

// "maps/<map>/lm_<number>"
bool IsLightmapName(std::string_view name) {
    constexpr std::string_view FOLDER = "maps/";
    // The search starts one character past the folder, so the map needs a name: "maps/a/lm_0"
    // matches and "maps//lm_0" does not.
    return Str_StartsWithNoCase(name, FOLDER) && Str_Lowered(name).find("/lm_", FOLDER.size() + 1) != std::string::npos;
}

// The copy includes the terminating zero. It is needed because a caller's text may be short-lived,
// such as the string that R_ScratchImage builds.
const char* CopyToHunk(const char* text) {
    return R_HunkCopy(std::span{text, std::strlen(text) + 1}).data();
}

void Upload(texImage_t& image, picture_t picture) {
    image.width = picture.width;
    image.height = picture.height;
    const textureData_t data = R_PrepareTexture(std::move(picture), image.flags);

    // A texture of the same size and format is filled again. Otherwise it is made anew, and the
    // device must be idle first because it may still be reading the old one.
    const vk_texture_desc_t& old = image.texture.desc;
    if (data.desc.width != old.width || data.desc.height != old.height || data.desc.format != old.format) {
        if (image.texture.handle) vk_device_wait_idle();
        vk_create_texture_image(image.texture, data.desc, textureMode, image.name);
    }
    vk_upload_image_levels(image.texture, data.texels);
}

texImage_t* Create(const char* name, const char* fileName, picture_t picture, uint32_t flags) {
    if (std::strlen(name) >= MAX_GAME_PATH) Com_Error(ERROR_DROP, "R_CreateImage: \"%s\" is too long", name);
    if (images.count == MAX_DRAWIMAGES) Com_Error(ERROR_DROP, "R_CreateImage: MAX_DRAWIMAGES hit");

    texImage_t& image = R_HunkNew<texImage_t>();
    image.name = CopyToHunk(name);
    // When the names agree both fields share one pointer, which R_PrintImageList compares to tell
    // whether to show the file.
    image.fileName = fileName && !Str_EqualNoCase(fileName, name) ? CopyToHunk(Path_FileName(fileName)) : image.name;
    image.flags = IsLightmapName(name) ? flags | IMAGE_LIGHTMAP | IMAGE_KEEP_SIZE : flags;
    image.hashNext = std::exchange(images.buckets[Path_Hash(name, IMAGE_HASH_SIZE)], &image);
    images.table[images.count++] = &image;

    Upload(image, std::move(picture));
    return &image;
}

picture_t CopyPicture(std::span<const uint8_t> pixels, int width, int height) {
    picture_t picture = Picture_New(width, height);
    // Pixels beyond the picture are ignored, and a shortage leaves the rest transparent black.
    std::copy_n(pixels.begin(), std::min(pixels.size(), picture.pixels.size()), picture.pixels.begin());
    return picture;
}

}  // namespace

void R_ImageSystemInit() {
    images = {};
    R_BuildColorTables();
    R_MakeStandardImages();
}

void R_DeleteAllImages() {
    vk_device_wait_idle();
    for (texImage_t* image : R_Images()) vk_destroy_texture_image(image->texture);
    // Cleared after the loop, which reads the table through R_Images. The standard images point at
    // the same records and would dangle.
    images = {};
    standardImages = {};
}

texImage_t* R_FindImageFile(const char* name, uint32_t flags) {
    if (!name || !*name) return nullptr;

    // The name is tried as given and then without its extension: "a.tga" finds an image made as
    // "a", but "a" does not find one made as "a.tga".
    for (const std::string_view known : {std::string_view{name}, Path_RemoveExtension(name)}) {
        texImage_t* image = FindLoaded(known);
        if (!image) continue;
        // The flags of the first request stand; a different wish is only reported to developers.
        if (image->flags != flags && image != standardImages.white) {
            ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: reused image %s with mixed flags (%i vs %i)\n", name,
                      image->flags, flags);
        }
        return image;
    }

    loadedPicture_t loaded = R_LoadPicture(name);
    if (loaded.picture.pixels.empty()) return nullptr;
    // A negative r_mapGreyScale leaves textures alone, while R_ShiftLightingColor takes its
    // absolute value.
    if (renderer.worldLoadInProgress && r_mapGreyScale->floatValue > 0) {
        for (rgba_t& pixel : Picture_Pixels(loaded.picture)) pixel = R_Desaturate(pixel, r_mapGreyScale->floatValue);
    }
    return Create(name, loaded.path.c_str(), std::move(loaded.picture), flags);
}

texImage_t* R_CreateImage(const char* name, const char* fileName, std::span<const uint8_t> pixels, int width,
                          int height, uint32_t flags) {
    return Create(name, fileName, CopyPicture(pixels, width, height), flags);
}

void R_ReplaceImagePixels(texImage_t& image, std::span<const uint8_t> pixels, int width, int height) {
    const vk_texture_desc_t& desc = image.texture.desc;
    const size_t size = size_t{desc.width} * desc.height * BYTES_PER_PIXEL;
    // Only a single level of 32-bit texels can take the pixels unconverted; anything else goes
    // through Upload.
    const bool fitsAsItIs = std::cmp_equal(width, desc.width) && std::cmp_equal(height, desc.height) &&
                            desc.format == VK_FORMAT_R8G8B8A8_UNORM && desc.levels == 1 && pixels.size() >= size;
    if (fitsAsItIs) return vk_upload_image_levels(image.texture, pixels.first(size));

    // A video may change its size between two draws of one frame, and the first would be left without its image.
    if (image.frameUsed == renderer.frameNumber) vk_abandon_frame();
    Upload(image, CopyPicture(pixels, width, height));
}

texImage_t* R_FindScratchImage(int videoHandle) {
    return videoHandle >= 0 && videoHandle < MAX_SCRATCH_IMAGES ? images.scratch[videoHandle] : nullptr;
}

texImage_t* R_ScratchImage(int videoHandle, std::span<const uint8_t> pixels, int width, int height) {
    if (videoHandle < 0 || videoHandle >= MAX_SCRATCH_IMAGES)
        Com_Error(ERROR_DROP, "R_ScratchImage: bad video handle %i", videoHandle);

    // A reference to the slot, so that the assignment below fills it. An image that exists is
    // returned as it is, and the pixels passed in are ignored.
    texImage_t*& image = images.scratch[videoHandle];
    if (image) return image;
    const std::string name = Str_Format("*scratch%i", videoHandle);
    return image = R_CreateImage(name.c_str(), nullptr, pixels, width, height, SCRATCH_IMAGE_FLAGS);
}

std::span<texImage_t* const> R_Images() {
    return std::span{images.table}.first(images.count);
}

void R_SetTextureMode(const char* name) {
    const textureModeName_t* found = std::ranges::find_if(
        TEXTURE_MODES, [name](const textureModeName_t& row) { return Str_EqualNoCase(row.name, name); });
    if (found == std::end(TEXTURE_MODES)) return ri.Printf(PRINTLEVEL_ALL, "bad texture filter name '%s'\n", name);

    textureMode = found->mode;
    // The device must be idle, since drawing under way may still use the samplers being replaced.
    vk_device_wait_idle();
    for (const texImage_t* image : R_Images()) {
        if (image->flags & IMAGE_MIPMAP) vk_set_image_sampler(image->texture, textureMode);
    }
}
