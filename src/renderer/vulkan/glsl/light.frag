// What a point light, or the nearest point of a LINE light, adds to a surface. FOG hides it.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "alpha_test.glsl"
#include "uniforms.glsl"

layout(constant_id = 5) const int TWO_SIDED = 0;

layout(location = 0) in vec2 st;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 toOrigin;
layout(set = 2, binding = 0) uniform sampler2D image;

#if FOG
layout(location = 3) in vec2 fogSt;
layout(set = 3, binding = 0) uniform sampler2D fogImage;
#endif

layout(location = 0) out vec4 result;

// Keeps a vector of no length from dividing by zero.
const float TINY = 1e-12;

void main() {
    vec3 toLight = toOrigin;
#if LINE
    toLight += lightVector * clamp(-dot(toOrigin, lightVector) * lightInverseLengthSquared, 0.0, 1.0);
#endif

    const float distanceSquared = dot(toLight, toLight);
    const float facing = dot(normal, toLight) * inversesqrt(max(dot(normal, normal) * distanceSquared, TINY));
    float strength = max(1.0 - distanceSquared * lightInverseRadiusSquared, 0.0);
    strength *= TWO_SIDED != 0 ? abs(facing) : max(facing, 0.0);
#if FOG
    strength *= 1.0 - texture(fogImage, fogSt).a;
#endif

    const vec4 surface = texture(image, st);
    result = vec4(surface.rgb * lightColor * strength, TestAlpha(surface.a));
}
