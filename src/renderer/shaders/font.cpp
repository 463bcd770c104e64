/*
 * Loads a font's description from its file on first request, registers a shader for each glyph,
 * and answers later requests for that size from `fonts`.
 */
#include "renderer/shaders/font.h"

#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/shaders/registry.h"

namespace {

constexpr size_t MAX_FONTS = 6;
constexpr int DEFAULT_POINT_SIZE = 12;

std::vector<fontData_t> fonts;

// Null, after a message, on failure.
const fontData_t* LoadFont(const std::string& path) {
    if (fonts.size() == MAX_FONTS) {
        ri.Printf(PRINTLEVEL_WARNING, "RE_RegisterFont: Too many fonts registered already.\n");
        return nullptr;
    }
    const FileBuffer file = ri.FS_ReadFile(path.c_str());
    // The bytes are loaded straight into the struct, so any other size, including that of an empty
    // file, is refused.
    if (file.Bytes().size() != sizeof(fontData_t)) {
        ri.Printf(PRINTLEVEL_WARNING, "RE_RegisterFont: FreeType code not available\n");
        return nullptr;
    }

    auto font = Bytes_Load<fontData_t>(file.Bytes().data());
    // The path replaces the name in the file, because `RE_RegisterFont` searches the cache by it.
    Y_strncpyz(font.name, path);
    for (fontGlyph_t& glyph : font.glyphs) {
        // The name comes from the file and may lack a terminator.
        std::span{glyph.shaderName}.back() = '\0';
        glyph.shader = RE_RegisterShaderNoMip(glyph.shaderName);
    }
    fonts.push_back(font);
    return &fonts.back();
}

}  // namespace

void R_ResetFonts() {
    fonts.clear();
}

void RE_RegisterFont(const char* name, int pointSize, fontData_t& font) {
    if (!name) return ri.Printf(PRINTLEVEL_ALL, "RE_RegisterFont: called with empty name\n");

    // A size of 0 or less asks for fonts/fontImage_12.dat.
    const std::string path = Str_Format("fonts/fontImage_%i.dat", pointSize < 1 ? DEFAULT_POINT_SIZE : pointSize);
    const auto cached = std::ranges::find(fonts, path, &fontData_t::name);
    if (const fontData_t* found = cached != fonts.end() ? &*cached : LoadFont(path)) font = *found;
}
