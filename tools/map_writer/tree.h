// The partition of a scene's space into convex leafs, and what follows from it: areas and visibility.
#pragma once

#include <vector>

#include "formats/map_layout.h"
#include "map_writer/scene.h"

struct treeNode_t {
    mapPlane_t plane;
    int32_t children[2];  // as in mapNode_t
    bounds_t bounds;
    winding_t section;  // the plane within the node's space
};

struct treeLeaf_t {
    bounds_t bounds;
    std::vector<int32_t> brushes;
    bool isSolid = false;
    bool isAreaPortal = false;
    int32_t cluster = NO_CLUSTER;
    int32_t area = NO_AREA;
};

// An opening from one leaf into another, seen from the first: the other lies in front of the plane.
struct treePortal_t {
    int32_t to;
    mapPlane_t plane;
    winding_t winding;
};

struct tree_t {
    std::vector<treeNode_t> nodes;  // never empty
    std::vector<treeLeaf_t> leafs;
    std::vector<std::vector<treePortal_t>> portals;  // of each leaf
    int clusterCount = 0;
};

// Makes nodes and leafs by splitting along the sides of the structural brushes.
tree_t Tree_Build(const sceneModel_t& world);

// Finds the portals, then gives each open leaf that an origin can reach, or each without origins, a cluster and an
// area.
void Tree_Flood(tree_t& tree, const std::vector<vector3_t>& origins);

// The visibility lump. It errs only towards seeing too much.
std::vector<uint8_t> Tree_Visibility(const tree_t& tree);

// The leafs that the box touches.
std::vector<int32_t> Tree_LeafsInBox(const tree_t& tree, const bounds_t& box);
