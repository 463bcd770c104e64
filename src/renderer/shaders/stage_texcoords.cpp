/*
 * Works out one layer's texture coordinates for the vertexes of the batch. Generate picks the
 * source, Modify runs the layer's changes over it, and a last step may move the result into the
 * merged lightmap. One coordinates_t passes through them all and points at the latest result, so a
 * layer that changes nothing uses the batch's own array without a copy. Positions, normals, shader
 * time and the sine table come from shared state and must be ready beforehand.
 */
#include <cmath>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/shaders/waves.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

// Turbulence repeats after this many units of the world.
constexpr double TURBULENCE_LENGTH = 1024;

// A layer's coordinates so far, which are the batch's own until something writes the layer's array.
struct coordinates_t {
    // Null until Generate sets it, so Generate has to come before anything that reads a source.
    const texCoord_t* current;
    std::span<texCoord_t> computed;

    // The source may be `computed` itself: element i is read before it is overwritten. A function
    // that read other elements would mix old and new values.
    void Set(auto coordinatesOf) {
        for (size_t i = 0; i < computed.size(); ++i) computed[i] = coordinatesOf(i);
        current = computed.data();
    }
};

// The line of sight, mirrored by the surface.
vector3_t Reflection(size_t vertex) {
    const vector3_t toEye = Vec3_RoughlyNormalized(backEnd.orient.eyeLocal - tess.positions[vertex]);
    const vector3_t normal = tess.normals[vertex];
    // With normal (0, 0, 1) and toEye (0.6, 0, 0.8) this gives (-0.6, 0, 0.8).
    return normal * (2 * Vec3_Dot(normal, toEye)) - toEye;
}

// Maps y and z from -1..1 to 0..1, with t running against z; x plays no part. The reflection
// (-0.6, 0, 0.8) becomes (0.5, 0.1).
texCoord_t RB_TcEnvironment(size_t vertex) {
    const vector3_t reflection = Reflection(vertex);
    return {(reflection.y + 1) / 2, (1 - reflection.z) / 2};
}

texCoord_t ScreenMapEnvironment(size_t vertex) {
    const texCoord_t plain = RB_TcEnvironment(vertex);
    return {1 - plain.s, 1 - plain.t};
}

// What the player holds never moves against the eye, so its place and bearing in the world are mixed in to make its
// reflections move. The weights were chosen by eye.
texCoord_t HeldEnvironment(size_t vertex) {
    constexpr float AXIS_WEIGHT = 4;
    constexpr float ORIGIN_WEIGHT = 5;
    constexpr float SCALE = 0.33f;

    const viewOrientation_t& space = backEnd.orient;
    const auto towards = [vertex](vector3_t point) { return Vec3_RoughlyNormalized(point - tess.positions[vertex]); };
    const vector3_t mixed = Reflection(vertex) - towards(space.origin) * ORIGIN_WEIGHT;
    return {(1 + mixed.y + AXIS_WEIGHT * towards(space.axis[1]).y) * SCALE,
            (1 - mixed.z - AXIS_WEIGHT * towards(space.axis[2]).z) * SCALE};
}

void RB_TcEnvironmentFirstPerson(const texLayer_t& layer, coordinates_t& coordinates) {
    // The choice holds for the whole batch, as it depends on the entity, layer and view and not on
    // the vertex.
    if (!(backEnd.entity->fxFlags & RFX_NOT_IN_MIRRORS))
        coordinates.Set(RB_TcEnvironment);
    else if (layer.isScreenMap && backEnd.view.sceneNumber == 1)
        coordinates.Set(ScreenMapEnvironment);
    else
        coordinates.Set(HeldEnvironment);
}

void Generate(const texLayer_t& layer, coordinates_t& coordinates) {
    switch (layer.tcGen) {
    case TCGEN_UNSET:
    case TCGEN_TEXTURE: coordinates.current = tess.texCoords[TEXCOORDS_SURFACE].data(); break;
    case TCGEN_LIGHTMAP: coordinates.current = tess.texCoords[TEXCOORDS_LIGHTMAP].data(); break;
    case TCGEN_ENVIRONMENT: coordinates.Set(RB_TcEnvironment); break;
    case TCGEN_ENVIRONMENT_FIRST_PERSON: RB_TcEnvironmentFirstPerson(layer, coordinates); break;
    case TCGEN_VECTOR:
        // Plain projections on two vectors, with no offset: their lengths set how often the
        // texture repeats.
        coordinates.Set([vectors = layer.tcVectors](size_t i) {
            return texCoord_t{Vec3_Dot(tess.positions[i], vectors[0]), Vec3_Dot(tess.positions[i], vectors[1])};
        });
    }
}

void Transform(texTransform_t transform, coordinates_t& coordinates) {
    coordinates.Set([transform, source = coordinates.current](size_t i) {
        const auto& [sAxis, tAxis, origin] = transform;
        // Copied out first, since both results need the old s and t.
        const auto [s, t] = source[i];
        return texCoord_t{s * sAxis.s + t * tAxis.s + origin.s, s * sAxis.t + t * tAxis.t + origin.t};
    });
}

texTransform_t Scaling(texCoord_t scale, texCoord_t origin) {
    return {{scale.s, 0}, {0, scale.t}, origin};
}

// Whole repeats are left out, so that the coordinates keep their precision as time goes on.
texTransform_t Scrolling(texCoord_t speed) {
    // Rounding down also keeps negative speeds in range: a distance of 2.5 gives 0.5, and so does
    // -2.5.
    const auto offset = [](double distance) { return static_cast<float>(distance - std::floor(distance)); };
    return Scaling({1, 1}, {offset(speed.s * tess.shaderTime), offset(speed.t * tess.shaderTime)});
}

// This and the next keep the middle of the texture in its place.
texTransform_t Stretching(const waveParms_t& wave) {
    // A wave value of 2 gives scale 0.5 and origin 0.25, so 0.5 stays at 0.5 and the image looks
    // twice as large. RB_EvalWave raises a drop error for a wave without a table.
    const float scale = 1 / RB_EvalWave(wave);
    return Scaling({scale, scale}, {(1 - scale) / 2, (1 - scale) / 2});
}

texTransform_t Rotation(float degreesPerSecond) {
    // Cut to whole steps here, because Wave_AtStep cuts towards zero: at -0.5 the sine would use
    // step 0 but the cosine step 255 in place of 256.
    const double steps = std::trunc(-degreesPerSecond * tess.shaderTime * WAVE_TABLE_SIZE / 360);
    const float sine = Wave_AtStep(R_SineTable(), steps);
    const float cosine = Wave_AtStep(R_SineTable(), steps + WAVE_TABLE_SIZE / 4.0);
    return {{cosine, sine}, {-sine, cosine}, {(sine + 1 - cosine) / 2, (1 - sine - cosine) / 2}};
}

void AddTurbulence(const waveParms_t& wave, coordinates_t& coordinates) {
    // Always a sine; the wave's own function and base are not used. At place 256 and no elapsed
    // periods it reads step 256, near the peak, and so adds about the full amplitude.
    const auto ripple = [&wave, periods = wave.phase + tess.shaderTime * wave.frequency](float place) {
        return Wave_AtStep(R_SineTable(), (place / TURBULENCE_LENGTH + periods) * WAVE_TABLE_SIZE) * wave.amplitude;
    };
    coordinates.Set([ripple, source = coordinates.current](size_t i) {
        const vector3_t position = tess.positions[i];
        return texCoord_t{source[i].s + ripple(position.x + position.z), source[i].t + ripple(position.y)};
    });
}

void Modify(std::span<const texModRecord_t> mods, coordinates_t& coordinates) {
    // Order matters, as each change works on the last one's result: 1 scaled by 2 and then
    // scrolled by 0.5 gives 2.5, but the other way round 3.
    for (const texModRecord_t& mod : mods) {
        switch (mod.type) {
        // Ends the list, so entries after it are ignored.
        case TCMOD_NONE: return;
        case TCMOD_TURB: AddTurbulence(mod.wave, coordinates); break;
        case TCMOD_TRANSFORM: Transform(mod.transform, coordinates); break;
        case TCMOD_SCROLL: Transform(Scrolling(mod.scroll), coordinates); break;
        case TCMOD_ENTITY_TRANSLATE: Transform(Scrolling(backEnd.entity->texCoord), coordinates); break;
        case TCMOD_SCALE: Transform(Scaling(mod.scale, {0, 0}), coordinates); break;
        case TCMOD_STRETCH: Transform(Stretching(mod.wave), coordinates); break;
        case TCMOD_ROTATE: Transform(Rotation(mod.degreesPerSecond), coordinates); break;
        }
    }
}

}  // namespace

bool Layer_NeedsLightmapPlacement(const texLayer_t& layer) {
    return layer.isLightmap && layer.tcGen != TCGEN_LIGHTMAP && r_mergeLightmaps->intValue;
}

void RB_ComputeStageTexCoords(int index, const texLayer_t& layer) {
    coordinates_t coordinates = {.computed = std::span{tess.layerTexCoords[index]}.first(tess.usedVertexes)};
    Generate(layer, coordinates);
    Modify(layer.texMods, coordinates);
    // Has to come last: a change made after it would carry the coordinates out of the lightmap's
    // place.
    if (Layer_NeedsLightmapPlacement(layer))
        Transform(Scaling(worldLightmaps.coordScale, tess.shader->lightmapOffset), coordinates);
    tess.uploadTexCoords[index] = coordinates.current;
}
