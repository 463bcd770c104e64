// The batch: the triangles of all surfaces in a row that share a shader and a fog, gathered to be drawn together.
#pragma once

#include <array>
#include <cstdint>

#include "abi/scene.h"
#include "renderer/surface.h"

struct shaderRecord_t;

// A batch holds one less of each.
constexpr int SHADER_MAX_VERTEXES = 1000;
constexpr int SHADER_MAX_INDEXES = 6000;

constexpr int BATCH_LAYERS = 3;

enum texCoordSet_t { TEXCOORDS_SURFACE, TEXCOORDS_LIGHTMAP, TEXCOORD_SETS };

// A position or a normal as the device reads it.
struct alignas(16) batchVector_t : vector3_t {
    float unused;

    batchVector_t& operator=(vector3_t v) { return static_cast<vector3_t&>(*this) = v, *this; }
};
static_assert(sizeof(batchVector_t) == 16);

struct tessBatch_t {
    const shaderRecord_t* shader;
    int fog;
    double shaderTime;   // seconds
    uint32_t lightBits;  // the projected lights that touch any of its surfaces

    bool staticAllowed;  // its surfaces may come from the static world buffer
    int staticItem;      // not 0 while they do; the arrays below are unused then

    int usedIndexes;
    int usedVertexes;

    // Shadow volumes and the lines that show normals need each vertex twice.
    std::array<uint32_t, SHADER_MAX_INDEXES> indexes;
    std::array<batchVector_t, 2 * SHADER_MAX_VERTEXES> positions;
    std::array<batchVector_t, SHADER_MAX_VERTEXES> normals;
    std::array<std::array<texCoord_t, SHADER_MAX_VERTEXES>, TEXCOORD_SETS> texCoords;
    std::array<rgba_t, SHADER_MAX_VERTEXES> colors;

    // What the device is given for each layer of the stage that is being drawn. The coordinates to upload are the
    // computed ones, or a set above that nothing changed.
    std::array<std::array<rgba_t, 2 * SHADER_MAX_VERTEXES>, BATCH_LAYERS> layerColors;
    std::array<std::array<texCoord_t, SHADER_MAX_VERTEXES>, BATCH_LAYERS> layerTexCoords;
    std::array<const texCoord_t*, BATCH_LAYERS> uploadTexCoords;
};

inline tessBatch_t tess;

// Draws the batch and begins another with the same shader and fog.
void RB_RestartBatch();

// Restarts the batch unless so much more fits. More than an empty batch holds is a drop error.
void RB_CheckOverflow(int vertexes, int indexes);

// Adds a quad that faces the eye, with the corners origin +- left +- up.
void RB_AddQuad(vector3_t origin, vector3_t left, vector3_t up, rgba_t color, texCoord_t topLeft = {0, 0},
                texCoord_t bottomRight = {1, 1});

// Adds a surface of the back end's current entity.
void RB_Tessellate(const surface_t& surface);
