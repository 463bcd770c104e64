// The openings between a tree's leafs, and what can be reached and seen through them.
#include <deque>
#include <functional>
#include <map>

#include "base/bytes.h"
#include "base/geometry.h"
#include "map_writer/tree.h"

namespace {

// Smaller pieces, in square units, are slivers left by clipping and count as no opening and no
// view.
constexpr float MIN_PORTAL_AREA = 0.5f;
// Views are cut this far behind the exact plane, so that rounding shows a little too much rather
// than hides something visible.
constexpr float VIEW_MARGIN = 0.5f;

using partVisitor_t = std::function<void(int32_t leaf, const winding_t& part)>;

// Cuts the winding into the parts that border on each open leaf.
void Distribute(const tree_t& tree, int32_t child, const winding_t& winding, const partVisitor_t& visit) {
    // A half that the clipping left empty has no area either, so this also ends the descent on the
    // side that a winding doesn't reach.
    if (Winding_Area(winding) < MIN_PORTAL_AREA) return;
    if (Map_IsLeaf(child)) {
        if (!tree.leafs[Map_LeafOfChild(child)].isSolid) visit(Map_LeafOfChild(child), winding);
        return;
    }

    const treeNode_t& node = tree.nodes[child];
    const windingHalves_t halves = ClipWinding(winding, node.plane.normal, node.plane.dist, WINDING_EPSILON);
    Distribute(tree, node.children[0], halves.front, visit);
    Distribute(tree, node.children[1], halves.back, visit);
}

void FindPortals(tree_t& tree) {
    tree.portals.resize(tree.leafs.size());
    for (const treeNode_t& node : tree.nodes) {
        // The node's section is first split among the open leafs in front, and each part again
        // among those behind. What is left borders on exactly one leaf on either side.
        Distribute(tree, node.children[0], node.section, [&](int32_t front, const winding_t& part) {
            Distribute(tree, node.children[1], part, [&](int32_t back, const winding_t& opening) {
                // Each opening is stored twice, once in each leaf. The plane faces the leaf that
                // the portal leads to, which the sight tests rely on.
                tree.portals[back].push_back({front, node.plane, opening});
                tree.portals[front].push_back({back, {-node.plane.normal, -node.plane.dist}, Winding_Reverse(opening)});
            });
        });
    }
}

// Which leafs are reached from the first ones through the portals that `passes` allows.
std::vector<bool> Reach(const tree_t& tree, std::vector<int32_t> waiting,
                        const std::function<bool(int32_t from, const treePortal_t&)>& passes) {
    std::vector<bool> reached(tree.leafs.size());
    // The first leafs count as reached without `passes` being asked.
    for (const int32_t leaf : waiting) reached[leaf] = true;

    while (!waiting.empty()) {
        const int32_t leaf = waiting.back();
        waiting.pop_back();
        for (const treePortal_t& portal : tree.portals[leaf]) {
            if (reached[portal.to] || !passes(leaf, portal)) continue;
            // Marked when it is queued and not when it is taken out, so a leaf found through
            // several portals waits only once and loops come to an end.
            reached[portal.to] = true;
            waiting.push_back(portal.to);
        }
    }
    return reached;
}

void NumberClusters(tree_t& tree, const std::vector<vector3_t>& origins) {
    std::vector<int32_t> occupied;
    // A box of no size finds the leaf that the point is in. Where that leaf is solid it has no
    // portals, so nothing is reached from it.
    for (const vector3_t origin : origins) occupied.push_back(Tree_LeafsInBox(tree, {origin, origin}).front());
    const std::vector<bool> inside = Reach(tree, occupied, [](int32_t, const treePortal_t&) { return true; });

    // Without origins all open leafs get a cluster, otherwise just those that an entity can reach.
    // Numbers rise with the leafs' order, one leaf to a cluster, and Tree_Visibility depends on
    // that.
    for (size_t i = 0; i < tree.leafs.size(); ++i)
        if (!tree.leafs[i].isSolid && (origins.empty() || inside[i])) tree.leafs[i].cluster = tree.clusterCount++;
}

// An area portal's own leafs go to the first area that reaches them.
void NumberAreas(tree_t& tree) {
    // The flood may enter an area portal and spread within it, but not leave it for an ordinary
    // leaf. For a room, a portal and a second room, the first flood takes the room and the portal
    // as area 0, and the second room becomes area 1.
    const auto staysInArea = [&tree](int32_t from, const treePortal_t& portal) {
        const treeLeaf_t& next = tree.leafs[portal.to];
        return next.area == NO_AREA && (next.isAreaPortal || !tree.leafs[from].isAreaPortal);
    };

    int32_t areaCount = 0;
    for (size_t first = 0; first < tree.leafs.size(); ++first) {
        const treeLeaf_t& leaf = tree.leafs[first];
        // An area never starts in an area portal, or the portal would become an area of its own.
        if (leaf.cluster == NO_CLUSTER || leaf.area != NO_AREA || leaf.isAreaPortal) continue;

        const std::vector<bool> members = Reach(tree, {static_cast<int32_t>(first)}, staysInArea);
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i]) tree.leafs[i].area = areaCount;
        ++areaCount;
    }
}

// Keeps what lines that come from `source` through `pass` can reach of the target.
void ClipToView(winding_t& target, const winding_t& source, const winding_t& pass) {
    // If the source is behind a plane and the pass in front of it, a line through both stays in
    // front from there on, so the part of the target behind it is out of sight.
    const auto clipIfBetween = [&](vector3_t normal, float dist) {
        if (Winding_PlaneSide(source, normal, dist) == SIDE_BACK && Winding_PlaneSide(pass, normal, dist) == SIDE_FRONT)
            target = Winding_Chop(target, normal, dist - VIEW_MARGIN);
    };
    const auto tryPlanes = [&](const winding_t& edges, const winding_t& corners) {
        for (size_t i = 0; i < edges.size(); ++i) {
            for (const vector3_t corner : corners) {
                const auto plane = Plane_FromPoints(edges[i], edges[(i + 1) % edges.size()], corner);
                // Three points in one line span no plane.
                if (!plane) continue;
                // The points' order doesn't tell which side the source is on, so the plane is
                // tried facing both ways.
                clipIfBetween(plane->normal, plane->dist);
                clipIfBetween(-plane->normal, -plane->dist);
            }
        }
    };
    // A plane between the two can rest on an edge of either one, so both take a turn at giving the
    // edges.
    tryPlanes(source, pass);
    tryPlanes(pass, source);
}

// Each portal keeps the hull of all that is seen of it, and is looked through again when that grows. Following every
// path on its own would hide a little more, but there can be too many.
void MarkLeafsInSight(const tree_t& tree, const treePortal_t& exit, std::vector<bool>& seen) {
    // Keyed by address, which works because the tree's portals stay in place during the search.
    std::map<const treePortal_t*, winding_t> views = {{&exit, exit.winding}};
    for (std::deque<const treePortal_t*> waiting = {&exit}; !waiting.empty(); waiting.pop_front()) {
        const treePortal_t& pass = *waiting.front();
        seen[pass.to] = true;

        for (const treePortal_t& next : tree.portals[pass.to]) {
            // A line crosses a portal from behind its plane to the front, so the exit must have
            // some part behind it.
            if (Winding_Chop(exit.winding, -next.plane.normal, -next.plane.dist).empty()) continue;
            winding_t part = Winding_Chop(next.winding, exit.plane.normal, exit.plane.dist);
            // From the exit itself all that lies in front is in view, as source and pass are then
            // the same winding and no plane separates them.
            if (&pass != &exit) ClipToView(part, exit.winding, views[&pass]);
            if (Winding_Area(part) < MIN_PORTAL_AREA) continue;

            winding_t& view = views[&next];
            // A portal met for the first time has an empty view, so any part that got this far
            // makes it grow and puts it in the queue.
            const float formerArea = Winding_Area(view);
            Winding_AddToConvexHull(part, view, next.plane.normal);
            if (Winding_Area(view) > formerArea) waiting.push_back(&next);
        }
    }
}

std::vector<bool> LeafsInSight(const tree_t& tree, size_t leaf) {
    std::vector<bool> seen(tree.leafs.size());
    seen[leaf] = true;
    for (const treePortal_t& exit : tree.portals[leaf]) MarkLeafsInSight(tree, exit, seen);
    return seen;
}

}  // namespace

// The order matters: both numberings walk the portals, and areas pass over leafs that have no
// cluster.
void Tree_Flood(tree_t& tree, const std::vector<vector3_t>& origins) {
    FindPortals(tree);
    NumberClusters(tree, origins);
    NumberAreas(tree);
}

std::vector<uint8_t> Tree_Visibility(const tree_t& tree) {
    std::vector<size_t> clusterLeafs;
    std::vector<std::vector<bool>> sights;
    for (size_t leaf = 0; leaf < tree.leafs.size(); ++leaf) {
        if (tree.leafs[leaf].cluster == NO_CLUSTER) continue;
        clusterLeafs.push_back(leaf);
        sights.push_back(LeafsInSight(tree, leaf));
    }

    // Rounded up to whole bytes: 9 clusters need rows of 2.
    const mapVisibilityHeader_t header = {tree.clusterCount, (tree.clusterCount + 7) / 8};
    std::vector<uint8_t> lump;
    Bytes_AppendRecord(lump, header);
    for (size_t from = 0; from < sights.size(); ++from) {
        std::vector<uint8_t> row(header.rowBytes);
        // A bit is set only if each sees the other, which keeps the table symmetric even when
        // rounding lets one direction through. Cluster 10 is bit 2 of byte 1.
        for (size_t to = 0; to < sights.size(); ++to)
            if (sights[from][clusterLeafs[to]] && sights[to][clusterLeafs[from]]) row[to / 8] |= 1 << to % 8;
        Bytes_Append(lump, row);
    }
    return lump;
}
