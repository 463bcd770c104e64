// Runs only when the flare's point passed the depth test, and tells the host so.
#version 450

layout(early_fragment_tests) in;

layout(set = 0, binding = 0) writeonly buffer Flare {
    int sampled;
};

// The pipeline masks it.
layout(location = 0) out vec4 result;

void main() {
    sampled = 1;
    result = vec4(0.0);
}
