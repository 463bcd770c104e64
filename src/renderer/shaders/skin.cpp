/*
 * Keeps a table of skins whose index is the handle given to callers. Registering looks for the
 * name among the entries and otherwise builds a skin, either from a ".skin" file or from a single
 * shader that covers every surface. Entry 0 is the default skin and stands in for bad handles, so
 * R_ResetSkins must run before the other functions are used. Names and surfaces live on the hunk,
 * while the table holds only pointers to them.
 */
#include "renderer/shaders/skin.h"

#include <cstring>
#include <vector>

#include "base/parse.h"
#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/shaders/registry.h"

namespace {

struct {
    std::array<skinRecord_t*, MAX_SKINS> table;
    int count;
} skins;

// Moves behind `end`, or to the end of the text, and returns what lay before.
std::string_view TakeUpTo(std::string_view& text, std::string_view end) {
    const std::string_view taken = text.substr(0, text.find(end));
    // Without `end` in the text, `taken` is all of it and the sum would run past the end, hence
    // the minimum.
    text.remove_prefix(std::min(taken.size() + end.size(), text.size()));
    return taken;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    const bool found = text.starts_with(prefix);
    if (found) text.remove_prefix(prefix.size());
    return found;
}

// Each turn takes at least one character or returns, so the loop ends. A comment that is never
// closed swallows the rest of the text.
void SkipBlanksAndComments(std::string_view& text) {
    while (!text.empty()) {
        if (TakePrefix(text, "//"))
            TakeUpTo(text, "\n");
        else if (TakePrefix(text, "/*"))
            TakeUpTo(text, "*/");
        else if (Char_IsBlank(text[0]))
            text.remove_prefix(1);
        else
            return;
    }
}

// Like a script's tokens, except that a comma ends a word too.
std::string_view R_CommaToken(std::string_view& text) {
    SkipBlanksAndComments(text);
    // A quoted token may hold blanks and commas; its closing quote is consumed too.
    if (TakePrefix(text, "\"")) return TakeUpTo(text, "\"");

    const auto end = std::ranges::find_if(text, [](char c) { return Char_IsBlank(c) || c == ','; });
    const std::string_view word = text.substr(0, end - text.begin());
    // The blank or comma that ended the word stays in the text for the caller. A text that begins
    // with a comma therefore gives an empty word.
    text.remove_prefix(word.size());
    return word;
}

skinSurface_t MakeSurface(std::string_view name, std::string_view shaderName) {
    const std::string shader{shaderName.substr(0, MAX_GAME_PATH - 1)};
    skinSurface_t surface = {.shader = R_FindOrLoadShaderSafe(shader.c_str(), LMINDEX_NONE, true)};
    Y_strncpyz(surface.name, name);
    return surface;
}

std::vector<skinSurface_t> ReadSkinFile(const char* name) {
    const FileBuffer file = ri.FS_ReadFile(name);
    if (!file) return {};

    std::vector<skinSurface_t> surfaces;
    int found = 0;
    std::string_view text = file.Text();
    // An empty name ends the reading, be it from the end of the text or a stray comma. The line
    // `H_Head,models/a.tga` gives the surface "h_head", then the comma is taken, then the shader
    // "models/a.tga".
    for (std::string surface; !(surface = Str_Lowered(R_CommaToken(text))).empty();) {
        TakePrefix(text, ",");
        // A tag has no shader behind its comma, so the next token is already the next surface's
        // name.
        if (surface.find("tag_") != std::string::npos) continue;

        const std::string_view shader = R_CommaToken(text);
        // Counting goes on past the limit so that the warning can give the full number: of 300
        // surfaces 256 are kept, and the shaders of the other 44 are not loaded.
        if (++found <= MAX_SKIN_SURFACES) surfaces.push_back(MakeSurface(surface, shader));
    }
    if (found > MAX_SKIN_SURFACES) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: Ignoring excess surfaces (found %d, max is %d) in skin '%s'!\n", found,
                  MAX_SKIN_SURFACES, name);
    }
    return surfaces;
}

// The caller must make sure that the table has room. The surfaces are copied to the hunk, so the
// vector may go away afterwards.
refHandle_t AddSkin(const char* name, const std::vector<skinSurface_t>& surfaces) {
    skinRecord_t& skin = R_HunkNew<skinRecord_t>();
    Y_strncpyz(skin.name, name);
    skin.surfaces = R_HunkCopy(surfaces);
    skins.table[skins.count] = &skin;
    return skins.count++;
}

// A skin that failed keeps its entry, so that its file is not looked for again.
refHandle_t FindOrLoadSkin(const char* name) {
    // The search begins at 1, so the default skin can't be found by its name.
    for (refHandle_t handle = 1; handle < skins.count; ++handle) {
        if (Str_EqualNoCase(skins.table[handle]->name, name)) return handle;
    }
    if (skins.count == MAX_SKINS) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: RE_RegisterSkin( '%s' ) MAX_SKINS hit\n", name);
        return 0;
    }
    return AddSkin(name,
                   std::string_view{name}.ends_with(".skin") ? ReadSkinFile(name) : std::vector{MakeSurface("", name)});
}

}  // namespace

void R_ResetSkins() {
    skins.count = 0;
    AddSkin("<default skin>", {MakeSurface("", "")});
}

refHandle_t RE_RegisterSkin(const char* name) {
    if (!name || !*name) {
        ri.Printf(PRINTLEVEL_DEVELOPER, "Empty name passed to RE_RegisterSkin\n");
        return 0;
    }
    // A longer name would not fit the record's buffer, and a shortened one would not match when it
    // is asked for again.
    if (std::strlen(name) >= MAX_GAME_PATH) {
        ri.Printf(PRINTLEVEL_DEVELOPER, "Skin name exceeds MAX_QPATH\n");
        return 0;
    }
    const refHandle_t handle = FindOrLoadSkin(name);
    // A failed skin is known by its lack of surfaces; its entry stays, but its handle is not given
    // out here.
    return skins.table[handle]->surfaces.empty() ? 0 : handle;
}

bool R_IsLoadedSkin(refHandle_t handle) {
    // The default skin does not count as loaded, though R_SkinForHandle returns it for 0 all the
    // same.
    return handle > 0 && handle < skins.count;
}

const skinRecord_t& R_SkinForHandle(refHandle_t handle) {
    return *skins.table[R_IsLoadedSkin(handle) ? handle : 0];
}

shaderRecord_t* R_SkinShaderForSurface(const skinRecord_t& skin, const char* surfaceName) {
    for (const skinSurface_t& surface : skin.surfaces) {
        // The first match wins. The comparison heeds case and names from a file are stored in
        // lower case, so `surfaceName` must be in lower case too.
        if (!surface.name[0] || Str_Equal(surface.name, surfaceName)) return surface.shader;
    }
    return nullptr;
}

void R_PrintSkinList() {
    ri.Printf(PRINTLEVEL_ALL, "------------------\n");
    for (int i = 0; i < skins.count; ++i) {
        const skinRecord_t& skin = *skins.table[i];
        ri.Printf(PRINTLEVEL_ALL, "%3i:%s (%d surfaces)\n", i, skin.name, static_cast<int>(skin.surfaces.size()));
        for (const skinSurface_t& surface : skin.surfaces)
            ri.Printf(PRINTLEVEL_ALL, "       %s = %s\n", surface.name, surface.shader->name);
    }
    ri.Printf(PRINTLEVEL_ALL, "------------------\n");
}
