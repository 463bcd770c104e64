/*
 * Finds a picture by trying the readers of a table one after another until one returns pixels. A
 * missing file gives an empty picture just as some bad ones do, and either moves the search on,
 * but a decoder that raises an error ends it.
 */
#include "renderer/images/readers.h"

#include "base/path.h"
#include "base/text.h"
#include "renderer/imports.h"

namespace {

template <picture_t (*DECODE)(const char*, std::span<const uint8_t>)>
picture_t ReadAndDecode(const char* path) {
    const FileBuffer file = ri.FS_ReadFile(path);
    return file ? DECODE(path, file.Bytes()) : picture_t{};
}

picture_t ReadJPG(const char* path) {
    return ri.LoadJPG(path);
}

struct imageReader_t {
    const char* extension;
    picture_t (*read)(const char* path);
};

// The order is that of the search: for a name without a known extension, a png wins over a tga.
constexpr imageReader_t IMAGE_READERS[] = {
    {"png", ReadAndDecode<R_DecodePNG>}, {"tga", ReadAndDecode<R_DecodeTGA>}, {"jpg", ReadJPG}, {"jpeg", ReadJPG},
    {"pcx", ReadAndDecode<R_DecodePCX>}, {"bmp", ReadAndDecode<R_DecodeBMP>},
};

}  // namespace

loadedPicture_t R_LoadPicture(std::string_view name) {
    std::string stem{name.substr(0, MAX_GAME_PATH - 1)};
    const imageReader_t* named = std::ranges::find_if(IMAGE_READERS, [&stem](const imageReader_t& reader) {
        return Str_EqualNoCase(Path_Extension(stem.c_str()), reader.extension);
    });
    if (named != std::end(IMAGE_READERS)) {
        if (picture_t picture = named->read(stem.c_str()); !picture.pixels.empty()) return {std::move(picture), stem};
        // Only a known extension is cut off, so "logo.tga" goes on to "logo.png", while "logo.v2"
        // is tried as "logo.v2.png".
        stem.resize(Path_RemoveExtension(stem).size());
    }

    for (const imageReader_t& reader : IMAGE_READERS) {
        if (&reader == named) continue;
        const std::string path = stem + '.' + reader.extension;
        if (picture_t picture = reader.read(path.c_str()); !picture.pixels.empty()) return {std::move(picture), path};
    }
    return {};
}
