// The alpha test of a stage, as a discard or as a share of the pixel's samples.

const int TEST_NONE = 0;
const int TEST_GREATER = 1;
const int TEST_LESS = 2;

layout(constant_id = 0) const int ALPHA_TEST = TEST_NONE;
layout(constant_id = 1) const float ALPHA_REFERENCE = 0.0;
layout(constant_id = 3) const int ALPHA_TO_COVERAGE = 0;

// An edge one pixel wide where alpha crosses the reference.
float Coverage(float alpha) {
    const float pixelsAbove = (alpha - ALPHA_REFERENCE) / max(fwidth(alpha), 1e-4);
    if (ALPHA_TEST == TEST_GREATER) return clamp(pixelsAbove, 0.0, 1.0);
    return clamp(0.5 + (ALPHA_TEST == TEST_LESS ? -pixelsAbove : pixelsAbove), 0.0, 1.0);
}

bool PassesAlphaTest(float alpha) {
    if (ALPHA_TEST == TEST_GREATER) return alpha > ALPHA_REFERENCE;
    return ALPHA_TEST == TEST_LESS ? alpha < ALPHA_REFERENCE : alpha >= ALPHA_REFERENCE;
}

// Returns the alpha to put out.
float TestAlpha(float alpha) {
    if (ALPHA_TEST == TEST_NONE) return alpha;
    if (ALPHA_TO_COVERAGE != 0) return Coverage(alpha);
    if (!PassesAlphaTest(alpha)) discard;
    return alpha;
}
