// Where a point lies in the fog image: s is its distance from the eye, t the share of that way which runs through fog.

const float FOG_NONE = 1.0 / 32.0;
const float FOG_ALL = 31.0 / 32.0;

vec2 FogCoordinates(vec3 point) {
    const float s = dot(vec4(point, 1.0), fogDistance);
    const float depth = dot(vec4(point, 1.0), fogDepth);

    if (eyeInFog != 0.0) return vec2(s, depth < 0.0 ? FOG_NONE : FOG_ALL);
    return vec2(s, depth < 1.0 ? FOG_NONE : mix(FOG_NONE, FOG_ALL, depth / (depth - eyeFogDepth)));
}
