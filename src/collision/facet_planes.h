// The planes of a patch whose facets are being made, and the bevels that are added to each facet.
#pragma once

#include <vector>

#include "collision/patch.h"

constexpr float FACET_POINT_EPSILON = 0.1f;  // a point this near to a plane lies on it

// Growing it beyond MAX_PATCH_PLANES is a drop error.
using facetPlanes_t = std::vector<plane_t>;

// The number of a plane through the points, which run clockwise; NO_FACET_PLANE when they lie on a line.
int FacetPlane_FromTriangle(facetPlanes_t& planes, vector3_t a, vector3_t b, vector3_t c);

// Whether the facet's borders leave a bounded piece of its surface.
bool CM_ValidateFacet(const facetPlanes_t& planes, const patchFacet_t& facet);

// Adds the bevels, and then the back of the surface, to a valid facet.
void CM_AddFacetBevels(facetPlanes_t& planes, patchFacet_t& facet);
