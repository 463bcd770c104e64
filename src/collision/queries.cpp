// What lies at a point or in a box: leafs, brushes, clusters and contents.
#include <utility>

#include "base/error.h"
#include "collision/sweep.h"

namespace {

// Front before back.
void VisitLeafsInBox(int child, const bounds_t& box, const auto& visit) {
    // A box that straddles the plane recurses into the front child, then the loop goes on with the
    // back one, so only straddled nodes cost stack depth.
    while (!Map_IsLeaf(child)) {
        const clipNode_t& node = cm.nodes[child];
        const int side = Plane_BoxSide(box, node.plane);
        if (side != BOX_IN_FRONT && side != BOX_BEHIND) VisitLeafsInBox(node.children[0], box, visit);
        child = node.children[side == BOX_IN_FRONT ? 0 : 1];
    }
    visit(Map_LeafOfChild(child));
}

// Boxes that merely touch do not overlap: one that ends at 8 and one that begins at 8 give false.
bool Overlaps(const bounds_t& a, const bounds_t& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.mins[axis] >= b.maxs[axis] || a.maxs[axis] <= b.mins[axis]) return false;
    return true;
}

// A point on a side's plane is inside. The widened bounds only reject early; the sides decide.
bool BrushHoldsPoint(const clipBrush_t& brush, vector3_t point) {
    if (brush.sides.empty() || !Bounds_Intersect(brush.bounds, Bounds_Widened({point, point}, BOUNDS_SLACK)))
        return false;

    for (const clipBrushSide_t& side : brush.sides)
        if (Vec3_Dot(point, side.plane.normal) > side.plane.dist) return false;
    return true;
}

bool TempCapsuleHoldsPoint(vector3_t point) {
    const auto [center, shape] = CM_TempCapsule();
    vector3_t fromAxis = point - center;
    // Gives the height beyond the capsule's inner segment. With an offset of 24, a point 30 above
    // the centre keeps 6, and one 10 above keeps 0, so that only its sideways distance counts.
    fromAxis.z = std::max(std::abs(fromAxis.z) - shape.offset.z, 0.0f);
    return Vec3_Length(fromAxis) <= shape.radius;
}

const clipLeaf_t& Leaf(int leafnum, const char* caller) {
    // The cast turns a negative number into a huge one, so a single comparison catches both ends
    // of the range.
    if (static_cast<size_t>(leafnum) >= cm.leafs.size()) Com_Error(ERROR_DROP, "%s: bad number", caller);
    return cm.leafs[leafnum];
}

}  // namespace

int CM_PointLeafnum(vector3_t point) {
    if (cm.nodes.empty()) return 0;

    int child = 0;
    while (!Map_IsLeaf(child)) {
        const clipNode_t& node = cm.nodes[child];
        // A point exactly on the plane goes to the front child.
        child = node.children[CM_PlaneDistance(node.plane, point) < 0];
    }
    return Map_LeafOfChild(child);
}

boxLeafs_t CM_BoxLeafnums(const bounds_t& box, std::span<int> leafs) {
    boxLeafs_t found = {};
    if (cm.nodes.empty()) return found;

    VisitLeafsInBox(0, box, [&](int leafnum) {
        // The last leaf with a cluster is noted even once the list is full, while the count stops
        // at the list's size and so does not tell that leafs were left out.
        if (cm.leafs[leafnum].cluster != NO_CLUSTER) found.lastLeaf = leafnum;
        if (static_cast<size_t>(found.count) < leafs.size()) leafs[found.count++] = leafnum;
    });
    return found;
}

int CM_BoxBrushList(const bounds_t& box, std::span<const clipBrush_t*> brushes) {
    if (cm.nodes.empty()) return 0;
    // Makes the marks of earlier queries stale. Traces use the same counter and marks, so a query
    // must not begin inside another.
    ++cm.checkCount;

    size_t count = 0;
    VisitLeafsInBox(0, box, [&](int leafnum) {
        for (clipBrush_t* brush : cm.leafs[leafnum].brushes) {
            // A brush can lie in several leafs. It is marked before the overlap test, so it is
            // looked at once per query whether or not it is listed.
            const bool isNew = std::exchange(brush->checkCount, cm.checkCount) != cm.checkCount;
            if (isNew && Overlaps(brush->bounds, box) && count < brushes.size()) brushes[count++] = brush;
        }
    });
    return static_cast<int>(count);
}

int CM_LeafCluster(int leafnum) {
    return Leaf(leafnum, "CM_LeafCluster").cluster;
}

int CM_LeafArea(int leafnum) {
    return Leaf(leafnum, "CM_LeafArea").area;
}

std::span<const uint8_t> CM_ClusterPVS(int cluster) {
    // A cluster out of range, or data of no more than one row, gets the first row. With rows of 32
    // bytes, cluster 3 begins at byte 96.
    const bool hasOwnRow = cluster >= 0 && cluster < cm.numClusters && cm.visibility.size() > cm.clusterBytes;
    return cm.visibility.subspan(hasOwnRow ? cluster * cm.clusterBytes : 0, cm.clusterBytes);
}

int32_t CM_PointContents(vector3_t point, clipHandle_t handle) {
    if (cm.nodes.empty()) return 0;
    ++cm_counts.pointContents;
    if (CM_IsTempCapsule(handle)) return TempCapsuleHoldsPoint(point) ? CONTENTS_BODY : 0;

    const bool isWorld = handle == WORLD_MODEL_HANDLE;
    const clipLeaf_t& leaf = isWorld ? cm.leafs[CM_PointLeafnum(point)] : CM_ClipHandleToModel(handle).leaf;
    // Brushes may overlap, so the result joins the bits of each one that holds the point.
    int32_t contents = 0;
    for (const clipBrush_t* brush : leaf.brushes)
        if (BrushHoldsPoint(*brush, point)) contents |= brush->contents;
    return contents;
}

int32_t CM_TransformedPointContents(vector3_t point, clipHandle_t handle, vector3_t origin, vector3_t angles) {
    vector3_t local = point - origin;
    // The point is turned into the model's frame rather than the model into the world. The origin
    // must come off first, as the model turns about it.
    if (!CM_IsTempBox(handle) && angles != vector3_t{}) local = Vec3_RotateByAxis(local, CM_ModelAxis(angles));
    return CM_PointContents(local, handle);
}

collisionCounts_t CM_TakeCounts() {
    return std::exchange(cm_counts, {});
}
