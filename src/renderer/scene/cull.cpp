/*
 * Tells whether a shape lies inside, across or outside the sides of the current view. The box,
 * sphere and light tests describe their shape as a range of distances from a plane, and CullShape
 * runs that over the sides. The local variants also read frontEnd.orient, which must already be
 * the entity's.
 */
#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "renderer/scene/front_end.h"
#include "renderer/variables.h"

namespace {

struct interval_t {
    float nearest;
    float farthest;
};

// `reach` gives the least and the greatest signed distance of the shape from a plane.
cullResult_t CullShape(auto reach) {
    if (r_nocull->intValue) return CULLED_CROSSING;

    cullResult_t result = CULLED_INSIDE;
    for (const plane_t& plane : frontEnd.view.Sides()) {
        const interval_t distance = reach(plane);
        // One plane can reject a shape, so a crossing does not end the loop. At distance -3, a
        // radius of 2 spans -5 to -1, outside; a radius of 5 spans -8 to 2, crossing.
        if (distance.farthest < 0) return CULLED_OUTSIDE;
        if (distance.nearest <= 0) result = CULLED_CROSSING;
    }
    return result;
}

}  // namespace

cullResult_t R_CullBoxLocal(const bounds_t& bounds) {
    const vector3_t center = R_PointToWorld((bounds.mins + bounds.maxs) * 0.5f, frontEnd.orient);
    const vector3_t extent = (bounds.maxs - bounds.mins) * 0.5f;

    return CullShape([&](const plane_t& plane) {
        // The plane is turned into the entity's space, so the box keeps its own axes. A half size
        // of 16, 16, 32 along a normal of 0.6, 0, 0.8 reaches 9.6 + 25.6 = 35.2.
        const vector3_t normal = Vec3_RotateByAxis(plane.normal, frontEnd.orient.axis);
        const float radius =
            std::abs(normal.x * extent.x) + std::abs(normal.y * extent.y) + std::abs(normal.z * extent.z);
        const float distance = Plane_Distance(plane, center);
        return interval_t{distance - radius, distance + radius};
    });
}

cullResult_t R_CullSphere(vector3_t center, float radius) {
    return CullShape([&](const plane_t& plane) {
        const float distance = Plane_Distance(plane, center);
        return interval_t{distance - radius, distance + radius};
    });
}

// The axes do not scale the radius; pass it in world units.
cullResult_t R_CullSphereLocal(vector3_t center, float radius) {
    return R_CullSphere(R_PointToWorld(center, frontEnd.orient), radius);
}

// A segment is nearest to and farthest from a plane at its ends, so two distances suffice.
cullResult_t R_CullLight(const sceneLight_t& light) {
    return CullShape([&](const plane_t& plane) {
        const float start = Plane_Distance(plane, light.origin);
        const float end = Plane_Distance(plane, light.endPoint);
        return interval_t{std::min(start, end) - light.radius, std::max(start, end) + light.radius};
    });
}
