// Fog as a pass of its own.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "position.glsl"
#include "uniforms.glsl"
#include "fog_coordinates.glsl"

layout(location = 0) out vec2 fogSt;

void main() {
    EmitPosition();
    fogSt = FogCoordinates(position);
}
