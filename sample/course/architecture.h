// The parts that the course's decoration is built from.
#pragma once

#include "map_writer/look.h"

// One of a room's four sides. Places on it are given along it, out from it into the room, and up.
struct wall_t {
    int axis;  // that it faces along
    float position;
    float facing;  // 1 or -1

    vector3_t Point(float along, float out, float z) const;
    vector3_t Normal() const { return AXIS_IDENTITY[axis] * facing; }
};

struct range_t {
    float low, high;
};

constexpr range_t Around(float middle, float halfSize) {
    return {middle - halfSize, middle + halfSize};
}

// A box that stands out from the wall.
sceneBrush_t Wall_Block(const wall_t& wall, range_t along, range_t z, float depth, const sceneShader_t& shader);

// The same with only its front drawn.
sceneBrush_t Wall_Panel(const wall_t& wall, range_t along, range_t z, float depth, const sceneShader_t& shader);

// Bars of that width on both sides of an opening and above it.
void Wall_AddFrame(sceneModel_t& decor, const wall_t& wall, range_t along, range_t z, float width, float depth,
                   const sceneShader_t& shader);

// Half of a round shaft.
scenePatch_t Wall_Column(const wall_t& wall, float along, range_t z, float radius, const sceneShader_t& shader);

// An arch that spans `along` and rises through `z`: its underside between two distances from the wall, and the face
// above it, up to `top`, at the greater distance.
void Wall_AddArch(sceneModel_t& decor, const wall_t& wall, range_t along, range_t z, range_t out, float top,
                  const sceneShader_t& underside, const sceneShader_t& face);

// An upright sheet that shows its texture once, hanging from the line between two points and facing to their right.
sceneMesh_t Hanging(vector3_t start, vector3_t end, float length, const sceneShader_t& shader);
