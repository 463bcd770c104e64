/*
 * Reads the map's entity text in two ways: the first entity as keys and values, for shader remaps
 * and the spacing of the light grid, and the whole text token by token through a cursor kept in
 * the world.
 */
#include <array>
#include <string>

#include "base/parse.h"
#include "base/text.h"
#include "formats/light_grid.h"
#include "renderer/imports.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/loading.h"

namespace {

// The value is "old;new". False when it is not.
bool RemapShader(const std::string& value, bool applies, const char* what) {
    const size_t semicolon = value.find(';');
    if (semicolon == std::string::npos) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: no semi colon in %s '%s'\n", what, value.c_str());
        return false;
    }
    if (applies) RE_RemapShader(value.substr(0, semicolon).c_str(), value.c_str() + semicolon + 1, "0");
    return true;
}

// Taken by value, because the fields point into the text itself and the split needs characters it
// may write to.
vector3_t ParseVector(std::string text) {
    std::array<char*, 3> fields;
    Str_SplitFields(text.data(), fields, ' ');
    return {Str_ToFloatFinite(fields[0]), Str_ToFloatFinite(fields[1]), Str_ToFloatFinite(fields[2])};
}

}  // namespace

vector3_t R_ParseWorldspawn(const char* entityText) {
    vector3_t spacing = DEFAULT_LIGHT_GRID_SPACING;
    const char* cursor = entityText;
    const auto read = [&cursor](std::string& token) {
        token = Parse_NextTokenExt(cursor, true);
        return !token.empty() && token != "}";
    };

    std::string key, value;
    bool goesOn = read(key) && key == "{";
    // Ends at the closing brace, at an empty token or at a remap without a semicolon. The spacing
    // read so far is returned in each case, and the default if there was none.
    while (goesOn && read(key) && read(value)) {
        if (key.starts_with("vertexremapshader"))
            goesOn = RemapShader(value, r_vertexLight->intValue && renderer.vertexLightAllowed, "vertexshaderremap");
        else if (key.starts_with("remapshader"))
            goesOn = RemapShader(value, true, "shaderremap");
        else if (Str_EqualNoCase(key, "gridsize"))
            spacing = ParseVector(value);
    }
    return spacing;
}

bool RE_NextEntityToken(std::span<char> buffer) {
    worldData_t* world = renderer.world;
    const char* token = world ? Parse_NextToken(world->entityCursor) : "";
    if (!buffer.empty()) Y_strncpyz(buffer, token);
    if (!world) return false;
    // An empty token alone is not the end, since the text may hold an empty string. At the true
    // end the cursor is null as well; it is then set back, so the next call starts over.
    if (world->entityCursor || *token != '\0') return true;

    world->entityCursor = world->entityText;
    return false;
}
