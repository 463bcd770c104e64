// What a scene looks like, beyond the shaders of its brushes and patches, and the compiler of maps that can be drawn.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "map_writer/map_writer.h"

struct sceneMaterial_t {
    float textureSize = 128;                // the units that one repeat covers
    vector3_t albedo = {0.4f, 0.4f, 0.4f};  // the share of light that it passes on
};

// Triangles run clockwise. The writer sets the colours.
struct sceneMesh_t {
    sceneShader_t shader;
    std::vector<worldVertex_t> vertexes;
    std::vector<int32_t> indexes;
};

struct sceneFlare_t {
    sceneShader_t shader;
    vector3_t origin;
    vector3_t color;
};

// Its top is its surface.
struct sceneFog_t {
    std::string shader;
    bounds_t bounds;
};

// Light is linear, and 1 shows a texture as it is. Point lights are the scene's entities of the class "light": "light"
// is how far one reaches, and "color" its light close by. What has CONTENTS_TRANSLUCENT casts no shadow.
struct sceneLighting_t {
    vector3_t ambient = {1, 1, 1};  // what is left when the bounces are spent

    // These come through surfaces with SURF_SKY, and from wherever the map is open.
    vector3_t skyColor = {};
    vector3_t sunColor = {};
    vector3_t sunDirection = {0, 0, 1};

    float luxelSize = 16;
    int bounces = 0;
};

struct sceneLook_t {
    std::map<std::string, sceneMaterial_t> materials;  // by shader; any other has the default one

    // Additions to the world that nothing collides with.
    sceneModel_t decor;
    std::vector<sceneMesh_t> meshes;
    std::vector<sceneFlare_t> flares;
    std::vector<sceneFog_t> fogs;

    sceneLighting_t lighting;

    sceneMaterial_t Material(const std::string& shader) const {
        return materials.contains(shader) ? materials.at(shader) : sceneMaterial_t{};
    }
};

// MapWriter_Compile with a face for all that can be seen of the brushes, and with lightmaps, fogs and a light grid.
mapLumps_t MapWriter_CompileDrawn(const mapScene_t& scene, const sceneLook_t& look = {});
