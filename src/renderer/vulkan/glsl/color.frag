// The three colours of wire frames.
#version 450

const int WHITE = 0;
const int GREEN = 1;
const int RED = 2;

layout(constant_id = 4) const int COLOR = WHITE;

layout(location = 0) out vec4 result;

void main() {
    result = vec4(1.0);
    if (COLOR == GREEN) result.rgb = vec3(0.2, 1.0, 0.2);
    if (COLOR == RED) result.rgb = vec3(1.0, 0.3, 0.2);
}
