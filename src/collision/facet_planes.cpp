/*
 * Finds or makes the planes of a patch's facets, checks that a facet encloses a usable polygon and
 * adds bevels to its borders. A facet refers to planes by index in a shared list that only grows
 * here, so indices stay good as planes are added. To learn a facet's outline, the code starts from
 * a huge polygon on its surface plane and cuts it by one border after another. Bevels are then
 * derived from that outline, so the surface plane and the real borders have to be set before
 * CM_AddFacetBevels.
 */
#include "collision/facet_planes.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "base/geometry.h"
#include "base/print.h"
#include "collision/winding.h"

namespace {

constexpr float NORMAL_EPSILON = 1e-4f;
constexpr float DIST_EPSILON = 0.02f;
// Serves two measures: an edge's length in units, and the length of a cross product of unit
// vectors, which is the sine of their angle; 0.5 is 30 degrees.
constexpr float MIN_BEVEL_LENGTH = 0.5f;

// Two for each axis, the negative one first; AddAxialBevels relies on this when it takes i / 2 as
// the axis.
constexpr vector3_t AXIS_DIRECTIONS[] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

int AddPlane(facetPlanes_t& planes, vector3_t normal, float dist) {
    if (planes.size() == MAX_PATCH_PLANES) Com_Error(ERROR_DROP, "MAX_PATCH_PLANES");
    planes.push_back({normal, dist, PLANETYPE_NONAXIAL});
    Plane_SetSignBits(planes.back());
    return static_cast<int>(planes.size()) - 1;
}

bool IsSamePlane(const plane_t& plane, vector3_t normal, float dist) {
    const vector3_t gap = plane.normal - normal;
    return std::abs(gap.x) < NORMAL_EPSILON && std::abs(gap.y) < NORMAL_EPSILON && std::abs(gap.z) < NORMAL_EPSILON &&
           std::abs(plane.dist - dist) < DIST_EPSILON;
}

// Whichever way the two face.
bool FacetPlane_Equals(const plane_t& plane, vector3_t normal, float dist) {
    return IsSamePlane(plane, normal, dist) || IsSamePlane(plane, -normal, -dist);
}

// A border that has the facet behind the given plane.
facetBorder_t FacetPlane_FindOrAdd(facetPlanes_t& planes, vector3_t normal, float dist) {
    // Reusing a plane saves room under MAX_PATCH_PLANES. The flag tells that the stored plane
    // faces the other way: a search for normal 0 0 1 at 8 that finds 0 0 -1 at -8 sets it.
    for (size_t i = 0; i < planes.size(); ++i)
        if (FacetPlane_Equals(planes[i], normal, dist))
            return {static_cast<int16_t>(i), !IsSamePlane(planes[i], normal, dist)};
    return {static_cast<int16_t>(AddPlane(planes, normal, dist)), false};
}

void ChopByBorder(winding_t& winding, const facetPlanes_t& planes, facetBorder_t border) {
    const plane_t& plane = planes[border.plane];
    // The cut keeps what is in front, so a border that is not inward is turned round: normal 1 0 0
    // at 64 becomes -1 0 0 at -64, which keeps x up to 64.
    const float sign = border.inward ? 1.0f : -1.0f;
    Winding_ChopInPlace(winding, plane.normal * sign, plane.dist * sign, WINDING_EPSILON);
}

winding_t WholeSurface(const facetPlanes_t& planes, const patchFacet_t& facet) {
    return BaseWindingForPlane(planes[facet.surfacePlane].normal, planes[facet.surfacePlane].dist);
}

// A full facet stays in use; it merely goes without the bevel.
bool HasRoom(const patchFacet_t& facet) {
    if (facet.numBorders == MAX_FACET_BORDERS) Com_Printf("ERROR: too many bevels\n");
    return facet.numBorders < MAX_FACET_BORDERS;
}

bool TakesBevel(const facetPlanes_t& planes, const patchFacet_t& facet, vector3_t normal, float dist) {
    if (FacetPlane_Equals(planes[facet.surfacePlane], normal, dist)) return false;
    for (const facetBorder_t border : facet.Borders())
        if (FacetPlane_Equals(planes[border.plane], normal, dist)) return false;
    // Asked last, so that a bevel which is not needed causes no message on a full facet.
    return HasRoom(facet);
}

void AddAxialBevels(facetPlanes_t& planes, patchFacet_t& facet, const bounds_t& bounds) {
    for (size_t i = 0; i < std::size(AXIS_DIRECTIONS); ++i) {
        const size_t axis = i / 2;
        const vector3_t normal = AXIS_DIRECTIONS[i];
        // On the negative side the distance changes sign too: with mins x at -10, normal -1 0 0
        // gets 10, which holds for x from -10 up.
        const float dist = normal[axis] > 0 ? bounds.maxs[axis] : -bounds.mins[axis];
        if (TakesBevel(planes, facet, normal, dist))
            facet.borders[facet.numBorders++] = FacetPlane_FindOrAdd(planes, normal, dist);
    }
}

// `winding` is a copy, since the trial cut below alters it.
void AddEdgeBevel(facetPlanes_t& planes, patchFacet_t& facet, winding_t winding, vector3_t normal, float dist) {
    // A bevel must have the whole facet behind it, or it would cut off part of the surface.
    for (const vector3_t point : winding)
        if (Vec3_Dot(point, normal) - dist > FACET_POINT_EPSILON) return;
    if (!TakesBevel(planes, facet, normal, dist)) return;

    const facetBorder_t bevel = FacetPlane_FindOrAdd(planes, normal, dist);
    for (const facetBorder_t border : facet.Borders())
        if (border.plane == bevel.plane) Com_Printf("WARNING: bevel plane already used\n");

    // A bevel that leaves nothing is not made a border, though its plane stays in the list.
    ChopByBorder(winding, planes, bevel);
    if (winding.empty())
        Com_DevPrintf("WARNING: CM_AddFacetBevels... invalid bevel\n");
    else
        facet.borders[facet.numBorders++] = bevel;
}

bool IsAxial(vector3_t direction) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::abs(std::abs(direction[axis]) - 1) < NORMAL_EPSILON) return true;
    return false;
}

void AddEdgeBevels(facetPlanes_t& planes, patchFacet_t& facet, const winding_t& winding) {
    for (size_t i = 0; i < winding.size(); ++i) {
        vector3_t edge = winding[i] - winding[(i + 1) % winding.size()];
        // The bevels of an edge along an axis would be axial, and AddAxialBevels has dealt with
        // those.
        if (Vec3_Normalize(edge) < MIN_BEVEL_LENGTH || IsAxial(edge)) continue;

        for (const vector3_t direction : AXIS_DIRECTIONS) {
            // The plane runs through the edge and parallel to an axis. Opposite directions give
            // opposite normals, and AddEdgeBevel turns down the one with the facet in front.
            vector3_t normal = Vec3_Cross(edge, direction);
            if (Vec3_Normalize(normal) < MIN_BEVEL_LENGTH) continue;
            AddEdgeBevel(planes, facet, winding, normal, Vec3_Dot(winding[i], normal));
        }
    }
}

}  // namespace

int FacetPlane_FromTriangle(facetPlanes_t& planes, vector3_t a, vector3_t b, vector3_t c) {
    // For a at 0 0 0, b at 0 1 0 and c at 1 0 0 the normal is 0 0 1. Points on one line give
    // length 0 and no plane.
    vector3_t normal = Vec3_Cross(c - a, b - a);
    if (Vec3_Normalize(normal) == 0) return NO_FACET_PLANE;

    // Compares the points, not the normals, as a small triangle's normal is imprecise. The dot
    // product keeps out a plane that faces the other way.
    const auto known = std::ranges::find_if(planes, [&](const plane_t& plane) {
        const auto holds = [&plane](vector3_t point) {
            return std::abs(Plane_Distance(plane, point)) <= FACET_POINT_EPSILON;
        };
        return Vec3_Dot(normal, plane.normal) >= 0 && holds(a) && holds(b) && holds(c);
    });
    return known != planes.end() ? static_cast<int>(known - planes.begin())
                                 : AddPlane(planes, normal, Vec3_Dot(a, normal));
}

bool CM_ValidateFacet(const facetPlanes_t& planes, const patchFacet_t& facet) {
    if (facet.surfacePlane == NO_FACET_PLANE) return false;

    winding_t winding = WholeSurface(planes, facet);
    for (const facetBorder_t border : facet.Borders()) {
        if (border.plane == NO_FACET_PLANE) return false;
        ChopByBorder(winding, planes, border);
    }
    if (winding.empty()) return false;

    // Borders that fail to close the outline leave a piece of the huge polygon, which shows as a
    // box larger than the map may be.
    const auto [mins, maxs] = Winding_Bounds(winding);
    for (int axis = 0; axis < 3; ++axis)
        if (maxs[axis] - mins[axis] > MAX_MAP_EXTENT || mins[axis] >= MAX_MAP_EXTENT || maxs[axis] <= -MAX_MAP_EXTENT)
            return false;
    return true;
}

void CM_AddFacetBevels(facetPlanes_t& planes, patchFacet_t& facet) {
    winding_t winding = WholeSurface(planes, facet);
    // The polygon lies in the surface plane, so a cut by that plane would tell nothing of its
    // outline.
    for (const facetBorder_t border : facet.Borders())
        if (border.plane != facet.surfacePlane) ChopByBorder(winding, planes, border);
    if (winding.empty()) return;

    // Axial bevels go first; edge bevels that equal one of them are then skipped.
    AddAxialBevels(planes, facet, Winding_Bounds(winding));
    AddEdgeBevels(planes, facet, winding);
    // The surface's own plane, turned round, closes the facet from behind, if a place is left.
    if (HasRoom(facet)) facet.borders[facet.numBorders++] = {static_cast<int16_t>(facet.surfacePlane), true};
}
