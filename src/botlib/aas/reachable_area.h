// The area that a route must lead to in order to touch a thing. Boxes are relative to the origin.
#pragma once

#include "base/vector.h"

struct reachableSpot_t {
    int area = 0;
    vector3_t origin = {};  // on the floor below the thing, if there is one
};

// Area 0 when there is none, or no world, which is printed.
reachableSpot_t AAS_BestReachableArea(vector3_t origin, const bounds_t& box);

// The area of a jump pad that throws a player through the box, or 0.
int AAS_JumpPadAreaForBox(vector3_t origin, const bounds_t& box);
