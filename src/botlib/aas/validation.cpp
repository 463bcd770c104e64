// The one check of an area file's contents. All other code relies on it.
#include <algorithm>
#include <cmath>

#include "botlib/aas/area_file.h"
#include "botlib/aas/world.h"

namespace {

// Far beyond any map, yet small enough for squares of distances to stay finite.
constexpr float MAX_COORDINATE = 1 << 20;

// A NaN fails every comparison, so it is refused along with infinities and coordinates that are
// too large.
bool IsPoint(vector3_t v) {
    return std::fabs(v.x) <= MAX_COORDINATE && std::fabs(v.y) <= MAX_COORDINATE && std::fabs(v.z) <= MAX_COORDINATE;
}

bool IsIndex(int64_t index, const auto& list) {
    return index >= 0 && index < std::ssize(list);
}

// The 64-bit parameter matters: the lowest 32-bit number has no positive counterpart in 32 bits,
// but here its absolute value is simply too large an index.
bool IsReference(int64_t reference, const auto& list) {
    return IsIndex(std::abs(reference), list);
}

// Two 32-bit numbers cannot overflow this sum. An empty range may begin right at the end of the
// list, which a subspan allows.
bool IsRange(int64_t first, int64_t count, const auto& list) {
    return first >= 0 && count >= 0 && first + count <= std::ssize(list);
}

// The normal need not have exactly unit length; the limit keeps out wild values and NaN.
bool IsSoundPlane(const aas_plane_t& plane) {
    return Vec3_LengthSquared(plane.normal) < 2 && std::fabs(plane.dist) <= MAX_COORDINATE;
}

bool IsSoundEdge(const aas_edge_t& edge) {
    return IsIndex(edge[0], aas.vertices) && IsIndex(edge[1], aas.vertices);
}

bool IsSoundFace(const aas_face_t& face) {
    return IsIndex(face.planeNumber, aas.planes) && IsRange(face.firstEdge, face.edgeCount, aas.edgeIndex) &&
           IsIndex(face.frontArea, aas.areas) && IsIndex(face.backArea, aas.areas);
}

bool IsSoundArea(const aas_area_t& area) {
    return IsRange(area.firstFace, area.faceCount, aas.faceIndex) && IsPoint(area.bounds.mins) &&
           IsPoint(area.bounds.maxs) && IsPoint(area.center);
}

// Cluster 0 means none, and then the number is not looked at. Otherwise it has to lie below the
// cluster's own area count, not just below the number of all areas.
bool IsPlaceInCluster(int32_t cluster, int32_t number) {
    return cluster == 0 || (IsIndex(cluster, aas.clusters) && number >= 0 && number < aas.clusters[cluster].areaCount);
}

// A negative cluster names a portal: -3 stands for portal 3, as AAS_ClustersOf reads it.
bool AreSoundSettings(const aas_area_settings_t& settings) {
    return IsRange(settings.firstReach, settings.reachCount, aas.reaches) &&
           (settings.cluster < 0 ? IsReference(settings.cluster, aas.portals)
                                 : IsPlaceInCluster(settings.cluster, settings.numberInCluster));
}

// Each range may fit by itself while the sum does not: three areas with 4 reachabilities each, in
// a list of 10, must share some. The counts have to be known as non-negative first, or one could
// hide another.
int64_t ClaimedReaches() {
    int64_t count = 0;
    for (const aas_area_settings_t& settings : aas.settings) count += settings.reachCount;
    return count;
}

// Face and edge are checked just for the kinds that name geometry, the same test that
// AAS_StripAreaGeometry makes before it renumbers them.
bool IsSoundReach(const aas_reach_link_t& reach) {
    return IsIndex(reach.area, aas.areas) && IsPoint(reach.start) && IsPoint(reach.end) &&
           (!reach.NamesGeometry() ||
            (IsReference(reach.faceNumber, aas.faces) && IsReference(reach.edgeNumber, aas.edges)));
}

bool IsSoundPortal(const aas_portal_t& portal) {
    return IsIndex(portal.area, aas.areas) && IsPlaceInCluster(portal.frontCluster, portal.numberInFront) &&
           IsPlaceInCluster(portal.backCluster, portal.numberInBack);
}

bool IsSoundCluster(const aas_cluster_t& cluster) {
    return IsRange(0, cluster.areaCount, aas.areas) && cluster.reachAreaCount >= 0 &&
           cluster.reachAreaCount <= cluster.areaCount &&
           IsRange(cluster.firstPortal, cluster.portalCount, aas.portalIndex);
}

// With one parent for each node, and none for the root, a walk from the root meets no node twice.
bool IsSoundTree() {
    if (!IsIndex(AAS_ROOT_NODE, aas.nodes)) return false;

    std::vector<bool> hasParent(aas.nodes.size());
    // The root counts as having a parent, so a node that points back to it is refused.
    hasParent[AAS_ROOT_NODE] = true;
    for (const aas_node_t& node : std::span{aas.nodes}.subspan(AAS_ROOT_NODE)) {
        if (!IsIndex(node.planeNumber, aas.planes)) return false;
        for (const int32_t child : {node.front, node.back}) {
            // Zero or less is a leaf, -7 being area 7; above zero is another node. A node with 5
            // on both sides fails at the second, since the first has marked 5 by then. The index
            // is tested before it is used to look up the mark.
            if (child <= 0 ? !IsReference(child, aas.areas) : !IsIndex(child, aas.nodes) || hasParent[child])
                return false;
            if (child > 0) hasParent[child] = true;
        }
    }
    return true;
}

}  // namespace

// Gives the first damage found, or null for sound data. The clusters come before the settings and
// portals, whose places are measured against the clusters' area counts.
const char* AAS_FindDamage() {
    using std::ranges::all_of;

    if (!all_of(aas.vertices, IsPoint)) return "a bad vertex";
    // Planes come in pairs, and AAS_FacePlane flips the lowest bit to get the opposite one. With 6
    // planes, 5 gives 4 and stays inside; with 5 planes, 4 would give 5, beyond the end.
    if (aas.planes.size() % 2 != 0 || !all_of(aas.planes, IsSoundPlane)) return "a bad plane";
    if (!all_of(aas.edges, IsSoundEdge)) return "a bad edge";
    if (!all_of(aas.edgeIndex, [](int32_t edge) { return IsReference(edge, aas.edges); }))
        return "a bad edge reference";
    if (!all_of(aas.faces, IsSoundFace)) return "a bad face";
    if (!all_of(aas.faceIndex, [](int32_t face) { return IsReference(face, aas.faces); }))
        return "a bad face reference";
    if (!all_of(aas.areas, IsSoundArea)) return "a bad area";
    if (!all_of(aas.clusters, IsSoundCluster)) return "a bad cluster";
    if (aas.settings.size() != aas.areas.size() || !all_of(aas.settings, AreSoundSettings)) return "bad area settings";
    if (ClaimedReaches() > std::ssize(aas.reaches)) return "areas that share reachabilities";
    if (!all_of(aas.reaches, IsSoundReach)) return "a bad reachability";
    if (!all_of(aas.portals, IsSoundPortal)) return "a bad portal";
    if (!all_of(aas.portalIndex, [](int32_t portal) { return IsIndex(portal, aas.portals); }))
        return "a bad portal reference";
    return IsSoundTree() ? nullptr : "a bad tree";
}
