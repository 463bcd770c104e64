/*
 * Computes the colour of each vertex in the current batch for one texture layer of a stage.
 * RB_ComputeStageColors runs up to three passes over the same span in `tess.layerColors`: the
 * colour generator writes all four channels, the alpha generator may then replace the alpha, and
 * fog may dim the outcome. The order matters, since each pass builds on what the one before it
 * left. Inputs come from the shared batch, entity and view state, which must be set up beforehand.
 */
#include <algorithm>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/images/color_tables.h"
#include "renderer/shaders/fog.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/shaders/waves.h"

namespace {

constexpr uint8_t FULL = UINT8_MAX;

// Highlights come from one lamp that is the same on every map.
constexpr vector3_t SPECULAR_LIGHT = {-960, 1980, 96};

uint8_t FromFraction(float fraction) {
    return Color_SaturateByte(fraction * FULL);
}

// Mirrors the channel in its range: 200 becomes 55.
uint8_t Inverse(uint8_t channel) {
    return FULL - channel;
}

rgba_t Inverse(rgba_t color) {
    return {Inverse(color.r), Inverse(color.g), Inverse(color.b), Inverse(color.a)};
}

// The factor is from 0 to 1.
uint8_t Dimmed(uint8_t channel, float factor) {
    // The cast cuts off the fraction, so 255 at 0.5 gives 127. A factor above 1 could give a value
    // that does not fit a byte.
    return static_cast<uint8_t>(channel * factor);
}

// Alpha is left alone: vertex colours keep theirs, and FadeInFog decides on it separately.
rgba_t Dimmed(rgba_t color, float factor) {
    return {Dimmed(color.r, factor), Dimmed(color.g, factor), Dimmed(color.b, factor), color.a};
}

// Noise is sampled at a fixed point in space, so it varies with time alone, and it is not scaled
// by the identity light. The other waves are: 0.8 at an identity light of 0.5 gives 0.4, a grey of
// 102.
rgba_t RB_WaveColor(const waveParms_t& wave) {
    const float glow =
        wave.function == WAVE_NOISE
            ? wave.base + R_NoiseAt(0, 0, 0, (wave.phase + tess.shaderTime) * wave.frequency) * wave.amplitude
            : RB_EvalWave(wave) * colorState.identityLight;
    const uint8_t grey = FromFraction(glow);
    return {grey, grey, grey, FULL};
}

// Unlike the colour wave, this is not scaled by the identity light, as alpha is no brightness.
uint8_t RB_WaveAlpha(const waveParms_t& wave) {
    return FromFraction(RB_EvalWave(wave));
}

rgba_t RB_DiffuseColor(const sceneEntity_t& entity, vector3_t normal) {
    const float facing = Vec3_Dot(normal, entity.lightDirection);
    // A normal turned away from the light gets the ambient part alone, which the entity already
    // holds as bytes.
    if (facing <= 0) return entity.ambientBytes;

    // These colours are on the byte scale, so no factor of 255 is applied: ambient 50 and directed
    // 200 at a facing of 0.5 give 150.
    const vector3_t light = Vec3_MA(entity.ambientColor, facing, entity.directedColor);
    return {Color_SaturateByte(light.x), Color_SaturateByte(light.y), Color_SaturateByte(light.z), FULL};
}

uint8_t RB_SpecularAlpha(vector3_t position, vector3_t normal) {
    const vector3_t toLight = Vec3_RoughlyNormalized(SPECULAR_LIGHT - position);
    // Mirrors the direction to the lamp about the normal; the highlight is strongest where the
    // result points at the eye.
    const vector3_t reflected = normal * (2 * Vec3_Dot(normal, toLight)) - toLight;
    const float facing = Vec3_Dot(reflected, Vec3_RoughlyNormalized(backEnd.orient.eyeLocal - position));
    // The fourth power narrows the highlight: a facing of 0.5 leaves 0.0625. It would also turn
    // negative values positive, so those are sorted out first.
    return facing < 0 ? 0 : FromFraction(facing * facing * facing * facing);
}

// Alpha grows with the distance from the viewer: a quarter of `portalDistance` gives a quarter of
// full alpha, and from the whole distance on it is full.
uint8_t PortalAlpha(vector3_t position) {
    return FromFraction(Vec3_Distance(position, backEnd.view.orient.origin) / tess.shader->portalDistance);
}

void GenerateColors(const texLayer_t& layer, std::span<rgba_t> colors) {
    const auto fill = [colors](rgba_t color) { std::ranges::fill(colors, color); };
    const auto each = [colors](auto colorOf) {
        for (size_t i = 0; i < colors.size(); ++i) colors[i] = colorOf(i);
    };
    const sceneEntity_t& entity = *backEnd.entity;
    const float light = colorState.identityLight;
    const uint8_t lightByte = colorState.identityLightByte;

    switch (layer.rgbGen) {
    case RGBGEN_UNSET:
    // The light goes into alpha as well, which shows when the alpha generator is ALPHAGEN_SKIP.
    case RGBGEN_IDENTITY_LIGHTING: return fill({lightByte, lightByte, lightByte, lightByte});
    case RGBGEN_IDENTITY: return fill(RGBA_WHITE);
    case RGBGEN_ENTITY: return fill(entity.color);
    case RGBGEN_ONE_MINUS_ENTITY: return fill(Inverse(entity.color));
    case RGBGEN_CONST: return fill(layer.constantColor);
    case RGBGEN_WAVE: return fill(RB_WaveColor(layer.rgbWave));
    case RGBGEN_EXACT_VERTEX: return each([](size_t i) { return tess.colors[i]; });
    case RGBGEN_VERTEX: return each([light](size_t i) { return Dimmed(tess.colors[i], light); });
    // Inverted first and dimmed after; the other order would brighten the result when the light is
    // below 1. Alpha is inverted too, but not dimmed.
    case RGBGEN_ONE_MINUS_VERTEX: return each([light](size_t i) { return Dimmed(Inverse(tess.colors[i]), light); });
    case RGBGEN_LIGHTING_DIFFUSE: return each([&entity](size_t i) { return RB_DiffuseColor(entity, tess.normals[i]); });
    }
}

void GenerateAlpha(const texLayer_t& layer, std::span<rgba_t> colors) {
    const auto each = [colors](auto alphaOf) {
        for (size_t i = 0; i < colors.size(); ++i) colors[i].a = alphaOf(i);
    };
    // Built on `each`, so that it writes alpha only and keeps the colours of the pass before.
    const auto fill = [each](uint8_t alpha) { each([alpha](size_t) { return alpha; }); };

    switch (layer.alphaGen) {
    case ALPHAGEN_SKIP: return;
    case ALPHAGEN_IDENTITY:
        // With RGBGEN_VERTEX and an identity light of exactly 1, the vertex alpha that
        // GenerateColors copied stays in place. In the other cases alpha becomes 255.
        if (layer.rgbGen != RGBGEN_VERTEX || colorState.identityLight != 1) fill(FULL);
        return;
    case ALPHAGEN_ENTITY: return fill(backEnd.entity->color.a);
    case ALPHAGEN_ONE_MINUS_ENTITY: return fill(Inverse(backEnd.entity->color.a));
    case ALPHAGEN_CONST: return fill(layer.constantColor.a);
    case ALPHAGEN_WAVE: return fill(RB_WaveAlpha(layer.alphaWave));
    case ALPHAGEN_VERTEX: return each([](size_t i) { return tess.colors[i].a; });
    case ALPHAGEN_ONE_MINUS_VERTEX: return each([](size_t i) { return Inverse(tess.colors[i].a); });
    case ALPHAGEN_LIGHTING_SPECULAR:
        return each([](size_t i) { return RB_SpecularAlpha(tess.positions[i], tess.normals[i]); });
    case ALPHAGEN_PORTAL: return each([](size_t i) { return PortalAlpha(tess.positions[i]); });
    }
}

void FadeInFog(fogAdjust_t adjust, std::span<rgba_t> colors) {
    std::array<texCoord_t, SHADER_MAX_VERTEXES> coordinates;
    RB_FogCoordinates(coordinates);
    for (size_t i = 0; i < colors.size(); ++i) {
        // A density of 0.25 leaves a clearness of 0.75, which takes a channel of 200 to 150.
        const float clearness = 1 - R_FogDensityAt(coordinates[i].s, coordinates[i].t);
        // The two tests overlap on purpose: FOG_ADJUST_RGBA passes both, while the RGB and alpha
        // modes pass one each.
        if (adjust != FOG_ADJUST_ALPHA) colors[i] = Dimmed(colors[i], clearness);
        if (adjust != FOG_ADJUST_RGB) colors[i].a = Dimmed(colors[i].a, clearness);
    }
}

}  // namespace

void RB_ComputeStageColors(int index, const texLayer_t& layer) {
    // Only the vertexes in use are written; what lies behind them in the array is left as it was.
    const std::span<rgba_t> colors = std::span{tess.layerColors[index]}.first(tess.usedVertexes);
    GenerateColors(layer, colors);
    GenerateAlpha(layer, colors);
    if (tess.fog && layer.fogAdjust != FOG_ADJUST_NONE) FadeInFog(layer.fogAdjust, colors);
}
