// With many samples to a pixel, it pays to drop a fragment that would blend away to nothing.

const int DISCARD_TRANSPARENT = 1;
const int DISCARD_BLACK = 2;

layout(constant_id = 7) const int BLEND_DISCARD = 0;

void DiscardIfInvisible(vec4 color) {
    if (BLEND_DISCARD == DISCARD_TRANSPARENT && color.a == 0.0) discard;
    if (BLEND_DISCARD == DISCARD_BLACK && color.rgb == vec3(0.0)) discard;
}
