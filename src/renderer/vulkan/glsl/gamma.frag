// The last pass over an off-screen scene: greyscale, gamma, overbright and dither.
#version 450

layout(constant_id = 0) const float INVERSE_GAMMA = 1.0;
layout(constant_id = 1) const float OVERBRIGHT_SCALE = 1.0;
layout(constant_id = 2) const float GREYSCALE = 0.0;
layout(constant_id = 5) const int DITHER = 0;
layout(constant_id = 6) const int RED_STEPS = 255;
layout(constant_id = 7) const int GREEN_STEPS = 255;
layout(constant_id = 8) const int BLUE_STEPS = 255;

layout(location = 0) in vec2 st;
layout(set = 0, binding = 0) uniform sampler2D scene;
layout(location = 0) out vec4 result;

const vec3 LUMINANCE = vec3(0.2126, 0.7152, 0.0722);

// The 8 x 8 ordered pattern, strictly between 0 and 1: the bits of x ^ y and y, interleaved and reversed.
float DitherThreshold(ivec2 pixel) {
    int rank = 0;
    for (int bit = 0; bit < 3; ++bit) {
        rank = rank << 2 | ((pixel.x ^ pixel.y) >> bit & 1) << 1 | (pixel.y >> bit & 1);
    }
    return (float(rank) + 0.5) / 64.0;
}

void main() {
    vec3 color = texture(scene, st).rgb;
    if (GREYSCALE != 0.0) color = clamp(mix(color, vec3(dot(color, LUMINANCE)), GREYSCALE), 0.0, 1.0);
    if (INVERSE_GAMMA != 1.0) color = pow(color, vec3(INVERSE_GAMMA));
    color = min(color * OVERBRIGHT_SCALE, 1.0);

    if (DITHER != 0) {
        const vec3 steps = vec3(RED_STEPS, GREEN_STEPS, BLUE_STEPS);
        color = floor(color * steps + DitherThreshold(ivec2(gl_FragCoord.xy))) / steps;
    }
    result = vec4(color, 1.0);
}
