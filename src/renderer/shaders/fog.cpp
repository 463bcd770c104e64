/*
 * Computes fog for the batch as a pair of coordinates, and the density that belongs to a pair. The
 * planes from `RB_FillFogUniforms` serve both the GPU programs and `RB_FogCoordinates`, which
 * evaluates them for each vertex. `R_FogDensityAt` reads a table, so `R_BuildFogTable` must run
 * before it.
 */
#include "renderer/shaders/fog.h"

#include <array>
#include <cmath>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/state.h"
#include "renderer/world/world.h"

namespace {

// The first texel of the fog image, and its first row, are clear. At an eighth of its width the fog is opaque.
constexpr float CLEAR_DISTANCE = 1.0f / 512;
constexpr float OPAQUE_DISTANCE = 1.0f / 8;
// `ShareInFog` writes shares between these two bounds, and `R_FogDensityAt` maps them back to 0
// and 1.
constexpr float NONE_OF_THE_WAY = 1.0f / 32;
constexpr float ALL_OF_THE_WAY = 31.0f / 32;

constexpr int FOG_TABLE_LAST = 255;

std::array<float, FOG_TABLE_LAST + 1> fogTable;

vector4_t MakePlane(vector3_t normal, float offset) {
    return {normal.x, normal.y, normal.z, offset};
}

float Evaluate(vector4_t plane, vector3_t point) {
    return Vec3_Dot({plane.x, plane.y, plane.z}, point) + plane.w;
}

// Depths are positive inside the fog. From an eye at -100 to a point at 300, 300 / 400 of the way
// is fogged, giving 1/32 + 30/32 * 0.75 = 0.734. The divisor stays positive, as the eye is below 0
// and the point at least at 1.
float ShareInFog(float depth, float eyeDepth) {
    if (eyeDepth >= 0) return depth < 0 ? NONE_OF_THE_WAY : ALL_OF_THE_WAY;
    if (depth < 1) return NONE_OF_THE_WAY;
    return NONE_OF_THE_WAY + (ALL_OF_THE_WAY - NONE_OF_THE_WAY) * depth / (depth - eyeDepth);
}

}  // namespace

void R_BuildFogTable() {
    for (int i = 0; i <= FOG_TABLE_LAST; ++i) fogTable[i] = std::sqrt(static_cast<float>(i) / FOG_TABLE_LAST);
}

float R_FogDensityAt(float s, float t) {
    // Written as a negation so that a NaN also ends here and never becomes a table index.
    if (!(s >= CLEAR_DISTANCE && t >= NONE_OF_THE_WAY)) return 0;

    float distance = s - CLEAR_DISTANCE;
    if (t < ALL_OF_THE_WAY) distance *= (t - NONE_OF_THE_WAY) / (ALL_OF_THE_WAY - NONE_OF_THE_WAY);
    return fogTable[distance < OPAQUE_DISTANCE ? static_cast<int>(distance * (FOG_TABLE_LAST / OPAQUE_DISTANCE))
                                               : FOG_TABLE_LAST];
}

void RB_FillFogUniforms(vk_uniforms_t& uniforms) {
    const worldFog_t& fog = renderer.world->fogs[tess.fog];
    const viewOrientation_t& space = backEnd.orient;
    const viewOrientation_t& eye = backEnd.view.orient;

    const vector3_t forward = -vector3_t{space.modelView[2], space.modelView[6], space.modelView[10]};
    uniforms.fogDistance = MakePlane(forward, Vec3_Dot(space.origin - eye.origin, eye.axis[0])) * fog.depthScale;
    // Added after the scaling, so that a point level with the eye falls on the clear texel.
    uniforms.fogDistance.w += CLEAR_DISTANCE;

    if (fog.hasSurface) {
        const plane_t& surface = fog.surfacePlane;
        uniforms.fogDepth = MakePlane(Vec3_RotateByAxis(surface.normal, space.axis),
                                      Vec3_Dot(space.origin, surface.normal) - surface.dist);
        uniforms.eyeFogDepth = Evaluate(uniforms.fogDepth, space.eyeLocal);
    } else {
        uniforms.fogDepth = {};
        // With a zero plane each point has depth 0, and an eye depth of 1 then makes `ShareInFog`
        // count the whole way as fogged.
        uniforms.eyeFogDepth = 1;
    }
    uniforms.eyeInFog = uniforms.eyeFogDepth < 0 ? 0 : 1;
    uniforms.fogColor = fog.color;
}

void RB_FogCoordinates(std::span<texCoord_t> coordinates) {
    vk_uniforms_t fog;
    RB_FillFogUniforms(fog);
    for (int i = 0; i < tess.usedVertexes; ++i) {
        const vector3_t position = tess.positions[i];
        coordinates[i] = {Evaluate(fog.fogDistance, position),
                          ShareInFog(Evaluate(fog.fogDepth, position), fog.eyeFogDepth)};
    }
}
