/*
 * Finds the areas that hold a point, line or box by walking the world's tree of planes, where a
 * positive number is a node, a negative one an area and 0 solid space. Lines and boxes use a fixed
 * stack in place of recursion. A line is cut at the planes it crosses and its near half is handled
 * first, so areas turn up in order from the start. The walks read the shared world and give an
 * empty result before it is loaded. Lookups of area settings and a test of points against faces
 * are built on the same data.
 */
#include "botlib/aas/sampling.h"

#include <algorithm>
#include <array>

#include "abi/surface.h"
#include "base/scalar.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/world.h"

namespace {

constexpr size_t MAX_WALK_DEPTH = 127;
// Traces cut a line this far before a plane, and StopAt backs off by as much again.
constexpr float TRACE_MARGIN = 0.125f;

// What a walk of the tree has still to look at.
template <class Entry>
struct walkStack_t {
    const char* overflowMessage;
    size_t size = 0;
    std::array<Entry, MAX_WALK_DEPTH> entries;

    // The entries are left unset: these walks are the library's innermost loops.
    walkStack_t(const char* message, const Entry& first) : overflowMessage{message} { Push(first); }

    bool Push(const Entry& entry) {
        // A full stack refuses the entry and reports it; the walks then give up instead of going
        // on with a part missing.
        if (size == entries.size()) {
            BotPrint(BOTPRINT_ERROR, "%s", overflowMessage);
            return false;
        }
        entries[size++] = entry;
        return true;
    }

    // The caller has to check that size is above 0. The entry is returned as a copy, so later
    // pushes may reuse its slot.
    Entry Pop() { return entries[--size]; }
};

// A piece of a line, within one node.
struct piece_t {
    vector3_t start;
    vector3_t end;
    int32_t planeNumber;  // through which it came
    // Above 0 a node still to be split, 0 solid, below 0 the negated area number.
    int32_t node;
};

// Pushes both halves, the near one on top.
bool PushHalves(walkStack_t<piece_t>& stack, const piece_t& piece, float fraction, bool startsBehind) {
    const aas_node_t& node = aas.nodes[piece.node];
    const vector3_t middle = piece.start + (piece.end - piece.start) * fraction;
    // The far half goes in first so that the near one is popped next. The far half notes the plane
    // just crossed, while the near one keeps the plane of the whole piece, having crossed nothing
    // new.
    return stack.Push({middle, piece.end, node.planeNumber, startsBehind ? node.front : node.back}) &&
           stack.Push({piece.start, middle, piece.planeNumber, startsBehind ? node.back : node.front});
}

// The line is cut a margin before the plane.
bool DescendWithMargin(walkStack_t<piece_t>& stack, piece_t piece) {
    const aas_node_t& node = aas.nodes[piece.node];
    const float from = aas.planes[node.planeNumber].DistanceTo(piece.start);
    const float to = aas.planes[node.planeNumber].DistanceTo(piece.end);
    // A distance of exactly 0 counts as in front here, unlike in DescendExactly and
    // AAS_PointAreaNum, where it counts as behind.
    if ((from < 0) == (to < 0)) {
        piece.node = from < 0 ? node.back : node.front;
        return stack.Push(piece);
    }

    // From 10 in front to 10 behind, the cut falls at (10 - 0.125) / 20 = 0.49375 and not at 0.5.
    // The signs differ, so the divisor is not 0.
    float fraction = (from < 0 ? from + TRACE_MARGIN : from - TRACE_MARGIN) / (from - to);
    // A start closer to the plane than the margin gives a negative fraction: from 0.05 to -0.95 it
    // is -0.075. The cut is then put just after the start.
    if (fraction < 0) fraction = 0.001f;
    if (fraction > 1) fraction = 0.999f;
    return PushHalves(stack, piece, fraction, from < 0);
}

bool DescendExactly(walkStack_t<piece_t>& stack, piece_t piece) {
    const aas_node_t& node = aas.nodes[piece.node];
    const float from = aas.planes[node.planeNumber].DistanceTo(piece.start);
    const float to = aas.planes[node.planeNumber].DistanceTo(piece.end);
    if ((from > 0) == (to > 0)) {
        piece.node = from > 0 ? node.front : node.back;
        return stack.Push(piece);
    }
    // The cut lies on the plane itself: from 3 in front to 1 behind it is 3 / 4 = 0.75.
    return PushHalves(stack, piece, Math_ClampFloat(0, 1, from / (from - to)), !(from > 0));
}

// The piece lies where the player does not fit.
void StopAt(aas_box_trace_t& trace, const piece_t& piece, const aas_segment_t& line) {
    trace.area = -piece.node;
    trace.planeNumber = piece.planeNumber;
    trace.endPosition = piece.start;
    // Exact comparison works because near halves copy their start unchanged, so a piece at the
    // beginning of the line still has the very same point.
    trace.startSolid = piece.start == line.start;
    if (trace.startSolid) return;

    vector3_t direction = line.end - line.start;
    // Vec3_Normalize gives the length and also turns direction into a unit vector, which the lines
    // after this need. The fraction is taken before the end position is moved back.
    trace.fraction = Vec3_Distance(piece.start, line.start) / Vec3_Normalize(direction);
    trace.endPosition = Vec3_MA(piece.start, -TRACE_MARGIN, direction);
    // When the line runs along the normal, the plane faces away from the start, and the other one
    // of the pair is reported. This relies on a plane and its reverse having numbers that differ
    // only in the lowest bit.
    if (Vec3_Dot(direction, aas.planes[piece.planeNumber].normal) > 0) trace.planeNumber ^= 1;
}

std::optional<world_trace_t> AAS_AreaEntityHit(const piece_t& piece, int presenceType, int passEntity) {
    world_trace_t nearest;
    for (const int entity : AAS_EntitiesInArea(-piece.node)) {
        // The entity on whose behalf the trace is made must not block itself.
        if (entity == passEntity) continue;
        const world_trace_t trace = bot_services.traceEntity(piece.start, AAS_PresenceTypeBoundingBox(presenceType),
                                                             piece.end, entity, CONTENTS_SOLID | CONTENTS_PLAYERCLIP);
        if (trace.fraction < nearest.fraction) nearest = trace;
    }
    // A fraction of 1 means that the piece was covered without a hit.
    return nearest.fraction < 1 ? std::optional{nearest} : std::nullopt;
}

bool IsAreaOrComplain(const char* complaint, int area) {
    if (!AAS_IsArea(area)) BotPrint(BOTPRINT_ERROR, "%s", complaint);
    return AAS_IsArea(area);
}

// Adds up the clusters in front of the given one, so passing the number of clusters gives the
// total. With counts of 0, 12 and 20, cluster 2 starts at 12.
int ReachAreasBefore(size_t cluster) {
    int count = 0;
    for (size_t i = 0; i < cluster; ++i) count = Math_WrapAdd(count, aas.clusters[i].reachAreaCount);
    return count;
}

}  // namespace

int AAS_PointAreaNum(vector3_t point) {
    if (!aas.loaded) {
        BotPrint(BOTPRINT_ERROR, "AAS_PointAreaNum: aas not loaded\n");
        return 0;
    }

    int32_t number = AAS_ROOT_NODE;
    while (number > 0) {
        const aas_node_t& node = aas.nodes[number];
        // Each step takes one side of a plane until the number is no longer positive; ending at
        // -42 means area 42, and ending at 0 means solid.
        number = aas.planes[node.planeNumber].DistanceTo(point) > 0 ? node.front : node.back;
    }
    return -number;
}

int AAS_PresenceAtPoint(vector3_t point) {
    if (!aas.loaded) return 0;
    const int area = AAS_PointAreaNum(point);
    return area != 0 ? aas.settings[area].presenceType : PRESENCETYPE_NONE;
}

int AAS_AreaCluster(int area) {
    return IsAreaOrComplain("AAS_AreaCluster: invalid area number\n", area) ? aas.settings[area].cluster : 0;
}

int AAS_AreaPresenceType(int area) {
    return aas.loaded && IsAreaOrComplain("AAS_AreaPresenceType: invalid area number\n", area)
               ? aas.settings[area].presenceType
               : 0;
}

std::optional<aas_area_info_t> AAS_AreaInfo(int area) {
    if (!AAS_IsArea(area)) {
        BotPrint(BOTPRINT_ERROR, "AAS_AreaInfo: areanum %d out of range\n", area);
        return std::nullopt;
    }
    const aas_area_settings_t& settings = aas.settings[area];
    return aas_area_info_t{settings.contents, settings.flags,         settings.presenceType,
                           settings.cluster,  aas.areas[area].bounds, aas.areas[area].center};
}

int AAS_ReachAreaIndexAt(std::optional<vector3_t> point) {
    if (!aas.initialized) return 0;
    // Without a point the answer is the number of reach areas in all clusters, not an index.
    if (!point) return ReachAreasBefore(aas.clusters.size());

    const int area = AAS_PointAreaNum(*point);
    if (area == 0 || aas.settings[area].reachCount == 0) return 0;

    const aas_area_settings_t& settings = aas.settings[area];
    // The index is the cluster's offset plus the number within it: 12 areas before and number 3
    // give 15.
    if (settings.cluster >= 0) return Math_WrapAdd(ReachAreasBefore(settings.cluster), settings.numberInCluster);
    // A portal lies in two clusters but needs one index, so its number in the front cluster is
    // used.
    const aas_portal_t& portal = aas.portals[-settings.cluster];
    return Math_WrapAdd(ReachAreasBefore(portal.frontCluster), portal.numberInFront);
}

bounds_t AAS_PresenceTypeBoundingBox(int presenceType) {
    if (presenceType == PRESENCETYPE_STAND) return STAND_BOX;
    if (presenceType != PRESENCETYPE_CROUCH)
        BotPrint(BOTPRINT_FATAL, "AAS_PresenceTypeBoundingBox: unknown presence type\n");
    return CROUCH_BOX;
}

bounds_t AAS_GrowByPresence(const bounds_t& box, int presenceType) {
    const bounds_t presence = AAS_PresenceTypeBoundingBox(presenceType);
    // Turns a test of two boxes into a test of a point against one: the player's origin is inside
    // the result when the boxes overlap. The sides swap, so a box from 0 to 10 in height and a
    // presence from -24 to 32 give -32 to 34.
    return {box.mins - presence.maxs, box.maxs - presence.mins};
}

aas_box_trace_t AAS_TraceBoundingBox(vector3_t start, vector3_t end, int presenceType, int passEntity) {
    aas_box_trace_t trace = {};
    if (!aas.loaded) return trace;

    walkStack_t<piece_t> stack{"AAS_TraceBoundingBox: stack overflow\n", {start, end, 0, AAS_ROOT_NODE}};
    while (stack.size > 0) {
        const piece_t piece = stack.Pop();
        if (piece.node > 0) {
            if (DescendWithMargin(stack, piece)) continue;
            return trace;
        }

        // Solid space and areas that do not admit this presence type end the trace alike.
        if (piece.node == 0 || !(aas.settings[-piece.node].presenceType & presenceType)) {
            StopAt(trace, piece, {start, end});
            return trace;
        }
        // A negative passEntity turns the test against entities off.
        if (const auto hit = passEntity >= 0 ? AAS_AreaEntityHit(piece, presenceType, passEntity) : std::nullopt) {
            // The hit was traced along one piece, so the fraction is worked out again for the
            // whole line: a hit 50 from the start of a line of 200 gives 0.25.
            const float fraction =
                hit->startSolid ? 0 : Vec3_Distance(hit->endPosition, start) / Vec3_Distance(end, start);
            return {hit->startSolid, fraction, hit->endPosition, hit->entity, trace.lastArea};
        }
        // Set only once the piece is passed, so after a hit lastArea names the area before it.
        trace.lastArea = -piece.node;
    }
    return {.fraction = 1, .endPosition = end, .lastArea = trace.lastArea};
}

int AAS_TraceAreas(vector3_t start, vector3_t end, std::span<int32_t> areas, std::span<vector3_t> points) {
    size_t count = 0;
    walkStack_t<piece_t> stack{"AAS_TraceAreas: stack overflow\n", {start, end, 0, AAS_ROOT_NODE}};
    while (aas.loaded && stack.size > 0 && count < areas.size()) {
        const piece_t piece = stack.Pop();
        if (piece.node > 0 && !DescendExactly(stack, piece)) break;
        // Solid pieces are skipped and do not end the walk, so areas behind a wall are listed too.
        if (piece.node >= 0) continue;

        // The point is where the line enters the area of the same index; points may be shorter
        // than areas or empty.
        if (count < points.size()) points[count] = piece.start;
        areas[count++] = -piece.node;
    }
    return static_cast<int>(count);
}

void AAS_FindAreasInBox(const bounds_t& box, std::vector<int>& areas) {
    areas.clear();
    if (!aas.loaded) return BotPrint(BOTPRINT_ERROR, "AAS_LinkEntity: aas not loaded\n");

    walkStack_t<int32_t> stack{"AAS_LinkEntity: stack overflow\n", AAS_ROOT_NODE};
    while (stack.size > 0) {
        const int32_t number = stack.Pop();
        // The tree can lead to one area by several branches, so an area already found is not added
        // again.
        if (number < 0 && std::ranges::find(areas, -number) == areas.end()) areas.push_back(-number);
        if (number <= 0) continue;

        const aas_node_t& node = aas.nodes[number];
        const aas_plane_t& plane = aas.planes[node.planeNumber];
        bounds_t corners = box;  // the nearest and the farthest along the normal
        for (int i = 0; i < 3; ++i) {
            // For a normal of (0, 0, -1) the z values change places, so that maxs holds the corner
            // farthest along the normal and mins the nearest.
            if (plane.normal[i] < 0) std::swap(corners.mins[i], corners.maxs[i]);
        }
        // A box that straddles the plane goes down both sides. An overflow ends the walk but keeps
        // the areas found so far.
        if (plane.DistanceTo(corners.maxs) >= 0 && !stack.Push(node.front)) break;
        if (plane.DistanceTo(corners.mins) < 0 && !stack.Push(node.back)) break;
    }
    std::ranges::reverse(areas);
}

int AAS_AreasTouchingBox(const bounds_t& box, std::span<int32_t> areas) {
    // Kept between calls to reuse its memory, so this function must not run twice at the same
    // time.
    static std::vector<int> found;
    AAS_FindAreasInBox(box, found);
    // Areas that do not fit are left out, and the result is the number written.
    const size_t count = std::min(found.size(), areas.size());
    std::copy_n(found.begin(), count, areas.begin());
    return static_cast<int>(count);
}

bool AAS_PointWithinFaceEdges(const aas_face_t& face, vector3_t normal, vector3_t point, float epsilon) {
    return std::ranges::none_of(AAS_EdgesOf(face), [&](int32_t reference) {
        const aas_segment_t edge = AAS_Edge(reference);
        // The cross product points into the face, so a negative value lies outside that edge. For
        // an edge from (0, 0, 0) to (10, 0, 0) and normal (0, 0, 1), the point (5, -2, 0) gives 20
        // and (5, 2, 0) gives -20. The height above the face does not matter. The value grows with
        // the edge's length, so epsilon is no plain distance.
        return Vec3_Dot(point - edge.start, Vec3_Cross(edge.end - edge.start, normal)) < -epsilon;
    });
}

bool AAS_PointWithinFace(int faceNumber, vector3_t point, float epsilon) {
    const aas_face_t& face = AAS_Face(faceNumber);
    return AAS_PointWithinFaceEdges(face, aas.planes[face.planeNumber].normal, point, epsilon);
}
