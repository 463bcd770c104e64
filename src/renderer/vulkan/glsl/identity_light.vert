// One texture without vertex colours.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "position.glsl"

layout(location = 2) in vec2 inSt;
layout(location = 0) out vec2 st;

void main() {
    EmitPosition();
    st = inSt;
}
