// The glow that is added to the scene: the sum of the four blurred levels.
#version 450

layout(constant_id = 4) const float INTENSITY = 0.5;

layout(location = 0) in vec2 st;
layout(set = 0, binding = 0) uniform sampler2D level0;
layout(set = 1, binding = 0) uniform sampler2D level1;
layout(set = 2, binding = 0) uniform sampler2D level2;
layout(set = 3, binding = 0) uniform sampler2D level3;
layout(location = 0) out vec4 result;

void main() {
    const vec4 sum = texture(level0, st) + texture(level1, st) + texture(level2, st) + texture(level3, st);
    result = vec4(sum.rgb * INTENSITY, 0.0);
}
