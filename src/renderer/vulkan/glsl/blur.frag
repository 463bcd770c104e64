// Three taps along one direction. Lying between texels, they weigh five of them 1 4 6 4 1.
#version 450

layout(constant_id = 0) const float STEP_S = 0.0;
layout(constant_id = 1) const float STEP_T = 0.0;

layout(location = 0) in vec2 st;
layout(set = 0, binding = 0) uniform sampler2D image;
layout(location = 0) out vec4 result;

void main() {
    const vec2 offset = vec2(STEP_S, STEP_T);
    const vec3 sides = texture(image, st - offset).rgb + texture(image, st + offset).rgb;
    result = vec4(texture(image, st).rgb * (6.0 / 16.0) + sides * (5.0 / 16.0), 1.0);
}
