// Fog as a pass of its own, to be blended by its alpha.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "uniforms.glsl"

layout(location = 0) in vec2 fogSt;
layout(set = 3, binding = 0) uniform sampler2D fogImage;
layout(location = 0) out vec4 result;

void main() {
    result = vec4(fogColor.rgb, texture(fogImage, fogSt).a);
}
