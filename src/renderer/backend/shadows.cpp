/*
 * Turns the current batch into a stencil shadow volume, darkens the screen where volumes were
 * drawn, or flattens a batch onto a plane. For a volume, the edges of the lit triangles are
 * gathered first, since the silhouette quads then overwrite the batch's indexes. The quads join
 * each vertex to a far copy in the second half of the doubled vertex list. Drawing a volume sets
 * `backEnd.shadowsDrawn`, which the darkening step takes and clears.
 */
#include "renderer/backend/shadows.h"

#include <algorithm>
#include <utility>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline.h"

namespace {

constexpr int MIN_STENCIL_BITS = 4;

constexpr float VOLUME_LENGTH = 512;
constexpr float MAX_VOLUME_DROP = 0.1f;  // of its length: a shadow does not show on the floors below
constexpr rgba_t VOLUME_COLOR = {50, 50, 50, 255};

// In the eye's space.
constexpr vector3_t SCREEN_STRIP[] = {{-100, 100, -10}, {100, 100, -10}, {-100, -100, -10}, {100, -100, -10}};
constexpr rgba_t SHADOW_TINT = {153, 153, 153, 255};

constexpr float MIN_LIGHT_ELEVATION = 0.5f;  // as a sine: keeps a flat shadow short

// Where the edges lead that leave one vertex in the triangles that face the light. Any beyond its room are dropped.
struct vertexEdges_t {
    std::array<uint16_t, 32> ends;
    size_t count;

    void Add(uint32_t end) {
        if (count < ends.size()) ends[count++] = static_cast<uint16_t>(end);
    }
    std::span<const uint16_t> Ends() const { return std::span{ends}.first(count); }
    bool LeadsTo(int end) const { return std::find(Ends().begin(), Ends().end(), end) != Ends().end(); }
};

std::array<vertexEdges_t, SHADER_MAX_VERTEXES> edges;

void FindLitEdges(vector3_t light) {
    for (int i = 0; i < tess.usedVertexes; ++i) edges[i].count = 0;

    for (int i = 0; i + 2 < tess.usedIndexes; i += 3) {
        const uint32_t a = tess.indexes[i], b = tess.indexes[i + 1], c = tess.indexes[i + 2];
        const vector3_t origin = tess.positions[a];
        // Edge-on and zero-area triangles give 0 and count as unlit.
        if (!(Vec3_Dot(Vec3_Cross(tess.positions[b] - origin, tess.positions[c] - origin), light) > 0)) continue;

        edges[a].Add(b);
        edges[b].Add(c);
        edges[c].Add(a);
    }
}

// An edge is on the silhouette unless another such triangle runs along it the other way.
void AddSilhouetteQuads() {
    constexpr int QUAD_INDEXES = 6;
    const int count = tess.usedVertexes;

    tess.usedIndexes = 0;
    for (int start = 0; start < count; ++start) {
        for (const int end : edges[start].Ends()) {
            // Two lit neighbours store their shared edge once each way, as 3 to 7 and 7 to 3, so
            // neither makes a quad.
            if (edges[end].LeadsTo(start)) continue;
            if (tess.usedIndexes + QUAD_INDEXES > SHADER_MAX_INDEXES) return;

            // With 100 vertexes, the edge from 3 to 7 gives the triangles 3, 7, 103 and 7, 107,
            // 103.
            for (const int vertex : {start, end, count + start, end, count + end, count + start})
                tess.indexes[tess.usedIndexes++] = vertex;
        }
    }
}

}  // namespace

void RB_ShadowVolume() {
    const int count = tess.usedVertexes;
    if (video.config.stencil_bits >= MIN_STENCIL_BITS) {
        vector3_t light = backEnd.entity->shadowDirection;
        // Scaling the whole vector keeps its direction: a z of 0.8 becomes 0.1, and the volume
        // drops 51.2 units, not 409.6.
        if (light.z > MAX_VOLUME_DROP) light *= MAX_VOLUME_DROP / light.z;

        FindLitEdges(light);
        AddSilhouetteQuads();
        for (int i = 0; i < count; ++i) tess.positions[count + i] = tess.positions[i] - light * VOLUME_LENGTH;
        tess.usedVertexes = 2 * count;
        std::fill_n(tess.layerColors[0].begin(), tess.usedVertexes, VOLUME_COLOR);

        const bool isMirrored = backEnd.view.viewKind == VIEWKIND_MIRROR;
        for (const auto& pipes : vk_pipes.shadow_edge_pipes) RB_DrawUntextured(pipes[isMirrored], true);
        backEnd.shadowsDrawn = true;
    }
    tess.usedIndexes = 0;
    tess.usedVertexes = count;
}

void RB_ShadowFinish() {
    // The flag is cleared even if the variable has changed since, so it cannot carry over to a
    // later view.
    if (!std::exchange(backEnd.shadowsDrawn, false) || cg_shadows->intValue != SHADOWS_STENCIL) return;

    vk_push_model_view(MATRIX4_IDENTITY);
    RB_DrawPoints(vk_pipes.shadow_fill_pipe, SCREEN_STRIP, SHADOW_TINT);
    vk_push_model_view(backEnd.orient.modelView);
}

void RB_ProjectionShadowDeform() {
    const axis_t& axis = backEnd.orient.axis;
    // The world's up in the model's axes, because the batch's positions are in those axes.
    const vector3_t up = {axis[0].z, axis[1].z, axis[2].z};
    const float originHeight = backEnd.orient.origin.z - backEnd.entity->shadowHeight;

    vector3_t light = backEnd.entity->shadowDirection;
    // A sine of 0.2 is raised by 0.3 to 0.5. This also keeps the next line from dividing by zero.
    light += up * std::max(MIN_LIGHT_ELEVATION - Vec3_Dot(light, up), 0.0f);
    light = light / Vec3_Dot(light, up);

    // The light's upward part is now 1, so a vertex 30 above the plane moves down by exactly 30.
    for (batchVector_t& position : std::span{tess.positions}.first(tess.usedVertexes))
        position -= light * (Vec3_Dot(position, up) + originHeight);
}
