/*
 * Fills and draws the shared batch `tess`. Quads are appended to it once room has been made, which
 * may draw what it holds and begin again. The other helpers draw at once: they bind one image and
 * a given pipeline, and send the positions and first layer colours that the batch's arrays hold.
 */
#include "renderer/backend/batch.h"

#include <algorithm>

#include "base/error.h"
#include "renderer/backend/backend.h"
#include "renderer/images/image.h"
#include "renderer/shaders/draw_batch.h"

void RB_RestartBatch() {
    RB_EndSurface();
    tess.usedIndexes = tess.usedVertexes = 0;
    tess.lightBits = 0;
}

void RB_CheckOverflow(int vertexes, int indexes) {
    // The comparison is strict, so an addition that passes leaves at most 999 vertexes and 5999
    // indexes. With 995 used a quad's 4 fit (4 < 5); with 996 the batch restarts.
    if (vertexes < SHADER_MAX_VERTEXES - tess.usedVertexes && indexes < SHADER_MAX_INDEXES - tess.usedIndexes) return;

    RB_RestartBatch();
    if (vertexes >= SHADER_MAX_VERTEXES)
        Com_Error(ERROR_DROP, "RB_CheckOverflow: verts > MAX (%d > %d)", vertexes, SHADER_MAX_VERTEXES);
    if (indexes >= SHADER_MAX_INDEXES)
        Com_Error(ERROR_DROP, "RB_CheckOverflow: indices > MAX (%d > %d)", indexes, SHADER_MAX_INDEXES);
}

void RB_AddQuadCorners(const std::array<vector3_t, 4>& corners, rgba_t color, texCoord_t topLeft,
                       texCoord_t bottomRight) {
    constexpr std::array<uint32_t, 6> TRIANGLES = {0, 1, 3, 3, 1, 2};
    // Room is made before usedVertexes is read, since a restart sets it to 0. The indexes must be
    // written before the corners raise it: with 8 vertexes used they are 8, 9, 11, 11, 9, 10.
    RB_CheckOverflow(corners.size(), TRIANGLES.size());
    for (const uint32_t corner : TRIANGLES) tess.indexes[tess.usedIndexes++] = tess.usedVertexes + corner;

    const texCoord_t coordinates[] = {topLeft, {bottomRight.s, topLeft.t}, bottomRight, {topLeft.s, bottomRight.t}};
    for (size_t i = 0; i < corners.size(); ++i) {
        const int vertex = tess.usedVertexes++;
        tess.positions[vertex] = corners[i];
        tess.normals[vertex] = -backEnd.view.orient.axis[0];
        tess.texCoords[TEXCOORDS_SURFACE][vertex] = tess.texCoords[TEXCOORDS_LIGHTMAP][vertex] = coordinates[i];
        tess.colors[vertex] = color;
    }
}

void RB_AddQuad(vector3_t origin, vector3_t left, vector3_t up, rgba_t color, texCoord_t topLeft,
                texCoord_t bottomRight) {
    RB_AddQuadCorners({origin + left + up, origin - left + up, origin - left - up, origin + left - up}, color, topLeft,
                      bottomRight);
}

void RB_DrawTextured(uint32_t pipeline, texImage_t* image, const texCoord_t* texCoords, bool indexed) {
    GL_SelectTexture(0);
    GL_Bind(image);
    tess.uploadTexCoords[0] = texCoords;

    vk_bind_pipeline_index(pipeline);
    if (indexed) vk_bind_tess_indexes();
    vk_bind_vertex_streams(STREAM_POSITION | STREAM_COLOR0 | STREAM_ST0);
    vk_draw_batch(backEnd.depthRange, indexed);
}

void RB_DrawUntextured(uint32_t pipeline, bool indexed) {
    // One coordinate for each possible position, so that any count that fits the batch can be
    // drawn.
    static constexpr std::array<texCoord_t, tess.positions.size()> ORIGINS = {};
    RB_DrawTextured(pipeline, standardImages.white, ORIGINS.data(), indexed);
}

void RB_DrawPoints(uint32_t pipeline, std::span<const vector3_t> points, rgba_t color) {
    // The caller keeps to the 2000 points that positions and a layer's colours hold.
    std::copy(points.begin(), points.end(), tess.positions.begin());
    std::fill_n(tess.layerColors[0].begin(), points.size(), color);
    tess.usedVertexes = static_cast<int>(points.size());

    RB_DrawUntextured(pipeline, false);
    tess.usedVertexes = 0;
}
