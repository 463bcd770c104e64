// Where two floors come nearest to each other.
#pragma once

#include "botlib/aas/world.h"

// An edge with the plane of its face, which must not be vertical.
struct floorEdge_t {
    aas_segment_t segment;
    const aas_plane_t& plane;
};

// Between parallel edges these are stretches; elsewhere they are points.
struct closestStretches_t {
    float distance = 999999;
    aas_segment_t first = {};
    aas_segment_t second = {};
};

// Replaces `best` where these two edges come nearer, and lengthens it where they come as near.
void AAS_ClosestEdgeSegments(const floorEdge_t& first, const floorEdge_t& second, closestStretches_t& best);
