// The batch: the triangles of all surfaces in a row that share a shader and a fog, gathered to be drawn together.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "abi/scene.h"
#include "renderer/surface.h"

struct shaderRecord_t;
struct texImage_t;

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

// Adds the two triangles of a quad whose corners run clockwise from the top left, with normals that face the eye.
void RB_AddQuadCorners(const std::array<vector3_t, 4>& corners, rgba_t color, texCoord_t topLeft,
                       texCoord_t bottomRight);

// The same with the corners origin +- left +- up.
void RB_AddQuad(vector3_t origin, vector3_t left, vector3_t up, rgba_t color, texCoord_t topLeft = {0, 0},
                texCoord_t bottomRight = {1, 1});

// Adds a surface of the back end's current entity, with the projected lights that touch it.
void RB_Tessellate(const surface_t& surface, uint32_t lightBits = 0);

// Draw the batch's positions in the colours of its first layer, with a pipeline that belongs to no shader.
void RB_DrawTextured(uint32_t pipeline, texImage_t* image, const texCoord_t* texCoords, bool indexed);
void RB_DrawUntextured(uint32_t pipeline, bool indexed);

// The same for points of the caller's, in one colour. The batch must be empty, and stays so.
void RB_DrawPoints(uint32_t pipeline, std::span<const vector3_t> points, rgba_t color);
