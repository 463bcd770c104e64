// Keeps the pixels whose largest channel reaches the threshold.
#version 450

layout(constant_id = 3) const float THRESHOLD = 0.6;

layout(location = 0) in vec2 st;
layout(set = 0, binding = 0) uniform sampler2D scene;
layout(location = 0) out vec4 result;

void main() {
    const vec3 color = texture(scene, st).rgb;
    result = vec4(color * step(THRESHOLD, max(color.r, max(color.g, color.b))), 1.0);
}
