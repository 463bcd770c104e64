// Writes depth alone, where a blended stage is nearly opaque.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "alpha_test.glsl"

layout(constant_id = 2) const float NEARLY_OPAQUE = 0.85;

layout(location = 0) in vec4 color0;
layout(location = 1) in vec2 st0;
layout(set = 2, binding = 0) uniform sampler2D image0;

// Masked by the pipeline, but its alpha may be the coverage.
layout(location = 0) out vec4 result;

void main() {
    const float alpha = texture(image0, st0).a * color0.a;
    result = vec4(TestAlpha(alpha));
    if (alpha < NEARLY_OPAQUE) discard;
}
