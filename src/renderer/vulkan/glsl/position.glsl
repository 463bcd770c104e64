// What every drawing vertex program starts with.

layout(push_constant) uniform Transform {
    mat4 modelViewProjection;
};

layout(location = 0) in vec3 position;

// The light and fog passes test depth for equality with what another program wrote.
invariant gl_Position;

void EmitPosition() {
    gl_Position = modelViewProjection * vec4(position, 1.0);
}
