// Convex polygons. The corners run clockwise as seen from the front; no corners means that nothing is left.
#pragma once

#include <vector>

#include "base/vector.h"

using winding_t = std::vector<vector3_t>;

constexpr size_t MAX_POINTS_ON_WINDING = 64;
constexpr float MAX_MAP_EXTENT = 65535;
constexpr float WINDING_EPSILON = 0.1f;

enum planeSide_t { SIDE_FRONT, SIDE_BACK, SIDE_ON, SIDE_ACROSS };

// A square in the plane that is larger than any map. A normal that is no number is a drop error.
winding_t BaseWindingForPlane(vector3_t normal, float dist);

struct windingHalves_t {
    winding_t front;
    winding_t back;  // also gets a winding that lies in the plane
};

// Corners within `epsilon` of the plane count as on it. Too many corners are a drop error.
windingHalves_t ClipWinding(const winding_t& winding, vector3_t normal, float dist, float epsilon);

// Keep what lies in front of the plane.
void Winding_ChopInPlace(winding_t& winding, vector3_t normal, float dist, float epsilon);
winding_t Winding_Chop(const winding_t& winding, vector3_t normal, float dist);

planeSide_t Winding_PlaneSide(const winding_t& winding, vector3_t normal, float dist);

// Inside out for an empty winding.
bounds_t Winding_Bounds(const winding_t& winding);

float Winding_Area(const winding_t& winding);

// These need three corners, and one.
plane_t Winding_Plane(const winding_t& winding);
vector3_t Winding_Center(const winding_t& winding);

winding_t Winding_Reverse(const winding_t& winding);
void Winding_RemoveCollinear(winding_t& winding);

// Grows `hull`, which lies in a plane with that normal, until it holds the winding's corners too.
void Winding_AddToConvexHull(const winding_t& winding, winding_t& hull, vector3_t normal);

// A drop error unless the winding is a flat, convex polygon of some size inside the map.
void CheckWinding(const winding_t& winding);

void Winding_Print(const winding_t& winding);
