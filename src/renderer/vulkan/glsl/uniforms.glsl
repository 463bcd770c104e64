// vk_uniforms_t.

layout(set = 1, binding = 0, std140) uniform Uniforms {
    vec3 eye;
    vec3 lightOrigin;
    vec4 fogDistance;
    vec4 fogDepth;
    float eyeFogDepth;
    float eyeInFog;
    vec3 lightColor;
    float lightInverseRadiusSquared;
    vec4 fogColor;
    vec3 lightVector;
    float lightInverseLengthSquared;
};
