// One dynamic light on a surface, with or without FOG.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "position.glsl"
#include "uniforms.glsl"

layout(location = 2) in vec2 inSt;
layout(location = 5) in vec3 inNormal;

layout(location = 0) out vec2 st;
layout(location = 1) out vec3 normal;
layout(location = 2) out vec3 toOrigin;

#if FOG
#include "fog_coordinates.glsl"
layout(location = 3) out vec2 fogSt;
#endif

void main() {
    EmitPosition();
    st = inSt;
    normal = inNormal;
    toOrigin = lightOrigin - position;
#if FOG
    fogSt = FogCoordinates(position);
#endif
}
