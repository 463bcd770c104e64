// A stage of LAYERS textures, giving what its layers would give as passes of their own.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "alpha_test.glsl"
#include "blend_discard.glsl"

layout(location = 0) in vec4 color0;
layout(location = 1) in vec2 st0;
layout(set = 2, binding = 0) uniform sampler2D image0;

#if LAYERS > 1
layout(location = 2) in vec2 st1;
layout(set = 3, binding = 0) uniform sampler2D image1;
#endif
#if LAYERS > 2
layout(location = 3) in vec2 st2;
layout(set = 4, binding = 0) uniform sampler2D image2;
#endif

#if COLORS
layout(location = 5) in vec4 color1;
#else
#define color1 color0
#endif
#if COLORS && LAYERS > 2
layout(location = 6) in vec4 color2;
#else
#define color2 color0
#endif

#if FOG
#include "uniforms.glsl"
layout(location = 4) in vec2 fogSt;
layout(set = 5, binding = 0) uniform sampler2D fogImage;
#endif

layout(location = 0) out vec4 result;

const int MODULATE = 0;
const int ADD_BY_ALPHA = 3;
const int ADD_BY_INVERSE_ALPHA = 4;
const int MIX_BY_ALPHA = 5;
const int MIX_BY_INVERSE_ALPHA = 6;
const int MODULATE_PLUS_ALPHA = 7;

layout(constant_id = 6) const int COMBINATION = MODULATE;

// The two weighted sums are drawn with the blend one + one, so each layer applies its own source factor.
vec4 Weighted(vec4 layer) {
    if (COMBINATION == ADD_BY_ALPHA) return layer * layer.a;
    if (COMBINATION == ADD_BY_INVERSE_ALPHA) return layer * (1.0 - layer.a);
    return layer;
}

vec4 Combine(vec4 below, vec4 layer) {
    if (COMBINATION == MODULATE) return below * layer;
    if (COMBINATION == MIX_BY_ALPHA) return mix(below, layer, layer.a);
    if (COMBINATION == MIX_BY_INVERSE_ALPHA) return mix(layer, below, layer.a);
    if (COMBINATION == MODULATE_PLUS_ALPHA) return min(below * (layer + layer.a), 1.0);
    return min(below + Weighted(layer), 1.0);
}

void main() {
    vec4 color = Weighted(texture(image0, st0) * color0);
#if LAYERS > 1
    color = Combine(color, texture(image1, st1) * color1);
#endif
#if LAYERS > 2
    color = Combine(color, texture(image2, st2) * color2);
#endif
#if FOG
    color.rgb = mix(color.rgb, fogColor.rgb, texture(fogImage, fogSt).a);
#endif

    color.a = TestAlpha(color.a);
    DiscardIfInvisible(color);
    result = color;
}
