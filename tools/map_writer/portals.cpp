// The openings between a tree's leafs, and what can be reached and seen through them.
#include <functional>

#include "base/bytes.h"
#include "map_writer/tree.h"

namespace {

constexpr float MIN_PORTAL_AREA = 0.5f;

using partVisitor_t = std::function<void(int32_t leaf, const winding_t& part)>;

// Cuts the winding into the parts that border on each open leaf.
void Distribute(const tree_t& tree, int32_t child, const winding_t& winding, const partVisitor_t& visit) {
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
        Distribute(tree, node.children[0], node.section, [&](int32_t front, const winding_t& part) {
            Distribute(tree, node.children[1], part, [&](int32_t back, const winding_t& opening) {
                tree.portals[back].push_back({front, node.plane, opening});
                tree.portals[front].push_back({back, {-node.plane.normal, -node.plane.dist}, opening});
            });
        });
    }
}

// Which leafs are reached from the first ones through the portals that `passes` allows.
std::vector<bool> Reach(const tree_t& tree, std::vector<int32_t> waiting,
                        const std::function<bool(int32_t from, const treePortal_t&)>& passes) {
    std::vector<bool> reached(tree.leafs.size());
    for (const int32_t leaf : waiting) reached[leaf] = true;

    while (!waiting.empty()) {
        const int32_t leaf = waiting.back();
        waiting.pop_back();
        for (const treePortal_t& portal : tree.portals[leaf]) {
            if (reached[portal.to] || !passes(leaf, portal)) continue;
            reached[portal.to] = true;
            waiting.push_back(portal.to);
        }
    }
    return reached;
}

void NumberClusters(tree_t& tree, const std::vector<vector3_t>& origins) {
    std::vector<int32_t> occupied;
    for (const vector3_t origin : origins) occupied.push_back(Tree_LeafsInBox(tree, {origin, origin}).front());
    const std::vector<bool> inside = Reach(tree, occupied, [](int32_t, const treePortal_t&) { return true; });

    for (size_t i = 0; i < tree.leafs.size(); ++i)
        if (!tree.leafs[i].isSolid && (origins.empty() || inside[i])) tree.leafs[i].cluster = tree.clusterCount++;
}

// An area portal's own leafs go to the first area that reaches them.
void NumberAreas(tree_t& tree) {
    const auto staysInArea = [&tree](int32_t from, const treePortal_t& portal) {
        const treeLeaf_t& next = tree.leafs[portal.to];
        return next.area == NO_AREA && (next.isAreaPortal || !tree.leafs[from].isAreaPortal);
    };

    int32_t areaCount = 0;
    for (size_t first = 0; first < tree.leafs.size(); ++first) {
        const treeLeaf_t& leaf = tree.leafs[first];
        if (leaf.cluster == NO_CLUSTER || leaf.area != NO_AREA || leaf.isAreaPortal) continue;

        const std::vector<bool> members = Reach(tree, {static_cast<int32_t>(first)}, staysInArea);
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i]) tree.leafs[i].area = areaCount;
        ++areaCount;
    }
}

bool HasPart(const winding_t& winding, const mapPlane_t& plane, planeSide_t side) {
    const planeSide_t whole = Winding_PlaneSide(winding, plane.normal, plane.dist);
    return whole == side || whole == SIDE_ACROSS;
}

// A line of sight that leaves through one portal passes only portals that lie before it and have it behind them.
std::vector<bool> LeafsInSight(const tree_t& tree, size_t leaf) {
    std::vector<bool> seen(tree.leafs.size());
    seen[leaf] = true;
    for (const treePortal_t& exit : tree.portals[leaf]) {
        const std::vector<bool> beyond = Reach(tree, {exit.to}, [&exit](int32_t, const treePortal_t& portal) {
            return HasPart(portal.winding, exit.plane, SIDE_FRONT) && HasPart(exit.winding, portal.plane, SIDE_BACK);
        });
        for (size_t i = 0; i < seen.size(); ++i) seen[i] = seen[i] || beyond[i];
    }
    return seen;
}

}  // namespace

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

    const mapVisibilityHeader_t header = {tree.clusterCount, (tree.clusterCount + 7) / 8};
    std::vector<uint8_t> lump;
    Bytes_AppendRecord(lump, header);
    for (size_t from = 0; from < sights.size(); ++from) {
        std::vector<uint8_t> row(header.rowBytes);
        for (size_t to = 0; to < sights.size(); ++to)
            if (sights[from][clusterLeafs[to]] && sights[to][clusterLeafs[from]]) row[to / 8] |= 1 << to % 8;
        Bytes_Append(lump, row);
    }
    return lump;
}
