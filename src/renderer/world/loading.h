// The steps of loading a map that have files of their own.
#pragma once

#include "formats/map_file.h"
#include "renderer/world/world.h"

// How lightmaps are laid out in images: one each, or as bordered tiles in atlases.
struct lightmapLayout_t {
    bool isMerged = false;
    int width = LIGHTMAP_SIDE;
    int height = LIGHTMAP_SIDE;
    int columns = 1;
    int rows = 1;
};

struct lightmapPlace_t {
    int image;  // a lightmap index for shaders
    texCoord_t offset = {0, 0};
    texCoord_t scale = {1, 1};
};

// The smallest atlas that holds them all, unless that would be wider than the device allows.
lightmapLayout_t R_ChooseLightmapAtlas(int lightmapCount, int maxTextureSize);

// Fills `worldLightmaps`.
lightmapLayout_t R_LoadWorldLightmaps(std::span<const uint8_t> lump);

// A negative number, which names no lightmap, is kept as it is.
lightmapPlace_t R_PlaceLightmap(const lightmapLayout_t& layout, int lightmap);

std::span<worldSurface_t> R_LoadSurfaces(const mapFile_t& map, const char* mapName, const lightmapLayout_t& layout);

// The shader that a name field of the map asks for. One without a terminator is a drop error.
shaderRecord_t* R_FindMapShader(std::span<const char> field, int lightmapIndex, const char* mapName);

// Applies what the first entity says about shaders, and returns the light grid's spacing.
vector3_t R_ParseWorldspawn(const char* entityText);
