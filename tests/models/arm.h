// An arm of two bones along +x, with its elbow at x = 16. In its second frame it is raised by 8, and its forearm points
// along +y. The elbow's own axes are turned a quarter even in the bind pose.
#pragma once

#include "model_writer/model_writer.h"

inline modelDesc_t Test_Arm() {
    const jointPose_t elbow = {.translation = {16, 0, 0}, .degrees = 90};
    return {
        .meshes = {{.name = "Arm",
                    .shader = "skin",
                    .vertexes = {{{0, 0, 0}, {0, 0, 1}, {0, 0}},
                                 {{32, 0, 0}, {1, 0, 0}, {1, 0}, {{1, 1}}},
                                 {{24, 0, 4}, {0, 0, 1}, {0.25f, 0.5f}, {{0, 0.5f}, {1, 0.5f}}}},
                    .indexes = {0, 2, 1}}},
        .joints = {{"shoulder"}, {"elbow", 0, elbow}},
        .frames = {{{}, elbow}, {{.translation = {0, 0, 8}}, {.translation = {16, 0, 0}, .degrees = 180}}},
    };
}
