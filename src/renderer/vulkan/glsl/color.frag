// The three colours of wire frames.
#version 450

layout(constant_id = 4) const int COLOR = 0;

layout(location = 0) out vec4 result;

void main() {
    const vec3 WHITE_GREEN_RED[] = {vec3(1.0), vec3(0.2, 1.0, 0.2), vec3(1.0, 0.3, 0.2)};
    result = vec4(WHITE_GREEN_RED[COLOR], 1.0);
}
