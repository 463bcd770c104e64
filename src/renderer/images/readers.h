// Picture files as pixels. A reader gets the file's name for its messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "renderer/images/picture.h"

// A quarter of a gigabyte of pixels, far more than any texture keeps. A few kilobytes of a file can claim much more.
constexpr int64_t MAX_PICTURE_PIXELS = 8192 * 8192;

constexpr bool Picture_IsValidSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= MAX_PICTURE_PIXELS / height;
}

// A bad file gives an empty picture.
picture_t R_DecodePNG(const char* name, std::span<const uint8_t> file);
picture_t R_DecodePCX(const char* name, std::span<const uint8_t> bytes);

// A bad file is a drop error. Rows are always taken from the bottom up, whatever the header says.
picture_t R_DecodeTGA(const char* name, std::span<const uint8_t> bytes);
picture_t R_DecodeBMP(const char* name, std::span<const uint8_t> bytes);

struct loadedPicture_t {
    picture_t picture;  // empty when there is none
    std::string path;
};

// Reads the named file or, failing that, one that has the extension of another format.
loadedPicture_t R_LoadPicture(std::string_view name);
