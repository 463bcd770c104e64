/*
 * Times how the renderer tessellates MD3, MDR and IQM surfaces beside plain scalar loops over the
 * same loaded data. A generated tube is written to the model format and loaded by a test renderer,
 * and its first surface is then tessellated in a common timing loop. That loop empties the shared
 * batch `tess` before each pass. The scalar loops rely on this, since they add the surface to the
 * batch and then write its vertexes from index 0.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "base/scalar.h"
#include "model_writer/model_writer.h"
#include "renderer/backend/backend.h"
#include "renderer/models/iqm.h"
#include "renderer/models/md3.h"
#include "renderer/models/mdr.h"
#include "renderer/models/surfaces.h"
#include "renderer/shaders/waves.h"
#include "renderer_fixture/test_renderer.h"

namespace {

constexpr int JOINTS = 24;
constexpr int RING = 20;
constexpr int RINGS = 48;
constexpr float OLD_SHARE = 0.3f;

// A tube round a chain of joints that curls up. Each ring of vertexes hangs on two of them.
modelDesc_t Tentacle() {
    modelDesc_t model = {.meshes = {{"tube"}}, .joints = {}, .frames = {{}, {}}};
    for (int i = 0; i < JOINTS; ++i) {
        model.joints.push_back({std::to_string(i), i - 1, {.translation = {4, 0, 0}}});
        model.frames[0].push_back({.translation = {4, 0, 0}, .degrees = -5});
        model.frames[1].push_back({.translation = {4, 0, 0}, .degrees = 10});
    }
    meshDesc_t& tube = model.meshes[0];
    for (uint32_t i = 0; i < RING * RINGS; ++i) {
        const int ring = static_cast<int>(i / RING);
        // The cap leaves room for the second joint: rings 46 and 47 would start at joint 23, the
        // last, but hang on 22 and 23 instead.
        const int joint = std::min(ring / 2, JOINTS - 2);
        const float angle = 2 * MATH_PI * static_cast<float>(i) / RING;
        const float share = ring % 2 ? 0.25f : 0.75f;
        const vector3_t normal = {0, Math_Cos(angle), Math_Sin(angle)};
        tube.vertexes.push_back(
            {normal + vector3_t{2.0f * ring, 0, 0}, normal, {}, {{joint, share}, {joint + 1, 1 - share}}});
        // Two triangles join a vertex to its predecessor and to the pair one ring back. The first
        // pair comes at i = 21, with 21, 20, 1 and 1, 20, 0; at 20 the last index would wrap below
        // zero.
        if (i > RING) tube.indexes.insert(tube.indexes.end(), {i, i - 1, i - RING, i - RING, i - 1, i - RING - 1});
    }
    return model;
}

struct tentacle_t {
    TestRenderer test;
    const modelRecord_t* model;

    // The file has to be there before the model is registered by name. The blend is then fixed for
    // the whole run: 0.3 of frame 0 and 0.7 of frame 1.
    tentacle_t(const char* name, const std::vector<uint8_t>& file) {
        test.core.AddFile(name, file);
        test.StartWithoutDevice();
        model = &R_ModelForHandle(RE_RegisterModel(name));
        backEnd.noEntity = {{.frameNum = 1, .oldFrameNum = 0, .lerpBack = OLD_SHARE}};
    }
};

void Measure(benchmark::State& state, const auto& tessellate) {
    for (auto _ : state) {
        tess.usedVertexes = tess.usedIndexes = 0;
        tessellate();
        benchmark::ClobberMemory();
    }
}

// The baselines add indexes and coordinates as the engine does, and then work on one float at a time.

using rows_t = std::array<std::array<float, 4>, 3>;

// Turns each matrix from three axes and an origin into three rows, so that one output coordinate
// is a row times (x, y, z, 1).
std::vector<rows_t> ToRows(std::span<const boneMatrix_t> bones) {
    std::vector<rows_t> rows(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        for (int k = 0; k < 3; ++k) rows[i][k] = {bones[i].x[k], bones[i].y[k], bones[i].z[k], bones[i].origin[k]};
    }
    return rows;
}

// Blends all twelve numbers one by one. The shares need not add up to 1: ScalarIQM passes 1 for
// the running sum and a weight for the next joint.
rows_t Mix(const rows_t& a, float aShare, const rows_t& b, float bShare) {
    rows_t mixed;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 4; ++i) mixed[k][i] = a[k][i] * aShare + b[k][i] * bShare;
    }
    return mixed;
}

// Only whether w is zero matters: a point takes the whole translation, a normal takes none.
vector3_t Apply(const rows_t& m, vector3_t v, float w) {
    const auto row = [&](int k) { return m[k][0] * v.x + m[k][1] * v.y + m[k][2] * v.z + (w != 0 ? m[k][3] : 0); };
    return {row(0), row(1), row(2)};
}

void BlendMD3(benchmark::State& state) {
    const tentacle_t tentacle{"a.md3", ModelWriter_MD3(Tentacle())};
    Measure(state, [&] { RB_TessMD3(tentacle.model->md3Lods[0]->surfaces[0]); });
}
BENCHMARK(BlendMD3);

void ScalarMD3(benchmark::State& state) {
    const tentacle_t tentacle{"a.md3", ModelWriter_MD3(Tentacle())};
    const md3Surface_t& surface = tentacle.model->md3Lods[0]->surfaces[0];
    Measure(state, [&] {
        Mesh_AddToBatch(surface);
        for (int i = 0; i < RING * RINGS; ++i) {
            const md3Vertex_t& old = surface.vertexes[i];
            // The frames lie one after another in a single array, so frame 1 starts at vertex 20 *
            // 48 = 960.
            const md3Vertex_t& now = surface.vertexes[RING * RINGS + i];
            // MD3 coordinates count sixty-fourths of a unit, so the division is folded into the
            // shares: 128 in both frames gives 1.4 + 0.6 = 2.
            const auto mix = [](float a, float b) { return a * ((1 - OLD_SHARE) / 64) + b * (OLD_SHARE / 64); };
            tess.positions[i] = vector3_t{mix(now.x, old.x), mix(now.y, old.y), mix(now.z, old.z)};
            tess.normals[i] =
                Vec3_Normalized(R_DirectionFromAngleBytes(now.fromZenith, now.aroundZenith) * (1 - OLD_SHARE) +
                                R_DirectionFromAngleBytes(old.fromZenith, old.aroundZenith) * OLD_SHARE);
        }
    });
}
BENCHMARK(ScalarMD3);

void SkinMDR(benchmark::State& state) {
    const tentacle_t tentacle{"a.mdr", ModelWriter_MDR(Tentacle())};
    Measure(state, [&] { RB_TessellateMDR(tentacle.model->mdr->lods[0][0]); });
}
BENCHMARK(SkinMDR);

void ScalarMDR(benchmark::State& state) {
    const tentacle_t tentacle{"a.mdr", ModelWriter_MDR(Tentacle())};
    const mdrSurface_t& surface = tentacle.model->mdr->lods[0][0];
    const std::vector<rows_t> old = ToRows(surface.model->BonesOf(0));
    const std::vector<rows_t> now = ToRows(surface.model->BonesOf(1));
    std::vector<rows_t> bones(now.size());
    Measure(state, [&] {
        Mesh_AddToBatch(surface);
        for (size_t i = 0; i < bones.size(); ++i) bones[i] = Mix(now[i], 1 - OLD_SHARE, old[i], OLD_SHARE);
        // One list holds the weights of all vertexes in order, so the pointer moves on by each
        // vertex's count and is not set back within a pass.
        const mdrWeight_t* weight = surface.weights.data();
        for (int i = 0; const mdrVertex_t& vertex : surface.vertexes) {
            vector3_t position = {}, normal = {};
            for (uint32_t k = 0; k < vertex.weightCount; ++k, ++weight) {
                position += Apply(bones[weight->bone], weight->offset, 1) * weight->weight;
                normal += Apply(bones[weight->bone], vertex.normal, 0) * weight->weight;
            }
            tess.positions[i] = position;
            tess.normals[i++] = normal;
        }
    });
}
BENCHMARK(ScalarMDR);

void SkinIQM(benchmark::State& state) {
    const tentacle_t tentacle{"a.iqm", ModelWriter_IQM(Tentacle())};
    Measure(state, [&] { RB_TessellateIQM(tentacle.model->iqm->surfaces[0]); });
}
BENCHMARK(SkinIQM);

// It is given its joints' matrices, which the engine has to compute.
void ScalarIQM(benchmark::State& state) {
    const tentacle_t tentacle{"a.iqm", ModelWriter_IQM(Tentacle())};
    const iqmSurface_t& surface = tentacle.model->iqm->surfaces[0];
    // Joint 1's bind matrix serves for all 24 joints, so the loop does the full work but does not
    // pose the tube.
    const std::vector<rows_t> joints = ToRows(std::vector(JOINTS, surface.model->joints[1].bind));
    Measure(state, [&] {
        Mesh_AddToBatch(surface);
        for (int i = 0; const iqmVertex_t& vertex : surface.vertexes) {
            const iqmInfluence_t& influence = surface.influences[vertex.influence];
            rows_t sum = {};
            // Summing the weighted matrices first leaves one transform each for position and
            // normal, however many joints there are.
            for (int k = 0; k < influence.count; ++k)
                sum = Mix(sum, 1, joints[influence.joints[k]], influence.weights[k]);
            tess.positions[i] = Apply(sum, vertex.position, 1);
            tess.normals[i] = Apply(sum, vertex.normal, 0);
            tess.colors[i++] = vertex.color;
        }
    });
}
BENCHMARK(ScalarIQM);

}  // namespace
