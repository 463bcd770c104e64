// A strip of four vertexes over the whole viewport.
#version 450

layout(location = 0) out vec2 st;

void main() {
    st = vec2(gl_VertexIndex & 1, gl_VertexIndex >> 1);
    gl_Position = vec4(st * 2.0 - 1.0, 0.0, 1.0);
}
