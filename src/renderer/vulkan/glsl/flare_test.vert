// The one point by which a flare is tested.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "position.glsl"

void main() {
    EmitPosition();
    gl_PointSize = 1.0;
}
