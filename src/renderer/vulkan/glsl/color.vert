// Positions alone.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "position.glsl"

void main() {
    EmitPosition();
}
