// A stage of LAYERS textures. COLORS: a colour for each layer; ENVIRONMENT: the first is a reflection; FOG.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "position.glsl"
#if ENVIRONMENT || FOG
#include "uniforms.glsl"
#endif

layout(location = 1) in vec4 inColor0;
layout(location = 0) out vec4 color0;
layout(location = 1) out vec2 st0;

#if ENVIRONMENT
layout(location = 5) in vec3 normal;
#else
layout(location = 2) in vec2 inSt0;
#endif

#if LAYERS > 1
layout(location = 3) in vec2 inSt1;
layout(location = 2) out vec2 st1;
#endif
#if LAYERS > 2
layout(location = 4) in vec2 inSt2;
layout(location = 3) out vec2 st2;
#endif

#if COLORS
layout(location = 6) in vec4 inColor1;
layout(location = 5) out vec4 color1;
#endif
#if COLORS && LAYERS > 2
layout(location = 7) in vec4 inColor2;
layout(location = 6) out vec4 color2;
#endif

#if FOG
#include "fog_coordinates.glsl"
layout(location = 4) out vec2 fogSt;
#endif

void main() {
    EmitPosition();
    color0 = inColor0;

#if ENVIRONMENT
    const vec3 reflected = reflect(normalize(position - eye), normal);
    st0 = vec2(1.0 + reflected.y, 1.0 - reflected.z) * 0.5;
#else
    st0 = inSt0;
#endif
#if LAYERS > 1
    st1 = inSt1;
#endif
#if LAYERS > 2
    st2 = inSt2;
#endif
#if COLORS
    color1 = inColor1;
#endif
#if COLORS && LAYERS > 2
    color2 = inColor2;
#endif
#if FOG
    fogSt = FogCoordinates(position);
#endif
}
