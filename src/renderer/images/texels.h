// From a picture to what the device is given: scaled, corrected, with its smaller levels, in the format of choice.
#pragma once

#include "renderer/images/image.h"
#include "renderer/images/picture.h"

struct textureData_t {
    vk_texture_desc_t desc;
    std::vector<uint8_t> texels;  // every level, the largest first
};

// `flags` is a mask of imageFlag_t.
textureData_t R_PrepareTexture(picture_t picture, uint32_t flags);

// Turns RGBA pixels into texels of the format.
void R_ConvertUploadPixels(std::vector<uint8_t>& pixels, VkFormat format);

int R_BytesPerTexel(VkFormat format);
