// One texture, dimmed by as much as the overbright shift will brighten it.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "blend_discard.glsl"

layout(constant_id = 8) const float IDENTITY_LIGHT = 1.0;

layout(location = 0) in vec2 st;
layout(set = 2, binding = 0) uniform sampler2D image;
layout(location = 0) out vec4 result;

void main() {
    result = texture(image, st) * vec4(vec3(IDENTITY_LIGHT), 1.0);
    DiscardIfInvisible(result);
}
