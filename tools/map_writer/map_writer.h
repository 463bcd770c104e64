// Compiles a scene into the lumps of a map, and lays those out as a file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/map_layout.h"
#include "map_writer/scene.h"

// A map before it is written, open to additions and, for tests, to damage.
struct mapLumps_t {
    std::string entityText;
    std::vector<mapShader_t> shaders;
    std::vector<mapPlane_t> planes;
    std::vector<mapNode_t> nodes;
    std::vector<mapLeaf_t> leafs;
    std::vector<int32_t> leafSurfaces;
    std::vector<int32_t> leafBrushes;
    std::vector<mapSubmodel_t> submodels;
    std::vector<mapBrush_t> brushes;  // model by model, in the scene's order
    std::vector<mapBrushSide_t> brushSides;
    std::vector<worldVertex_t> vertexes;
    std::vector<int32_t> indexes;
    std::vector<mapFog_t> fogs;
    std::vector<mapSurface_t> surfaces;
    std::vector<uint8_t> lightmaps;
    std::vector<mapGridPoint_t> lightGrid;
    std::vector<uint8_t> visibility;
};

// Called for each model, the world first, once its brushes and patches are the last ones in the lumps. The surfaces
// that it appends become the model's, and those of the world are listed in the leafs that they touch.
using surfaceMaker_t = std::function<void(const sceneModel_t& model, mapLumps_t& lumps)>;

// Without a maker the only surfaces are the patches. Patches that touch share their level-of-detail bounds.
mapLumps_t MapWriter_Compile(const mapScene_t& scene, const surfaceMaker_t& addSurfaces = {});

// The shader's number; a new one is appended.
int32_t MapWriter_Shader(mapLumps_t& lumps, const sceneShader_t& shader);

// Appends it as a surface whose texture repeats once between every other control point, with its own bounds for
// its level of detail.
void MapWriter_AddPatch(mapLumps_t& lumps, const scenePatch_t& patch);

std::vector<uint8_t> MapWriter_Serialize(const mapLumps_t& lumps);

inline std::vector<uint8_t> MapWriter_Write(const mapScene_t& scene) {
    return MapWriter_Serialize(MapWriter_Compile(scene));
}

// Writes a file that the build makes (a map or its areas, models, pictures), making its folders first. On failure
// it prints why and gives false.
bool MapWriter_WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
