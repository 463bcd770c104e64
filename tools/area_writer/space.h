// The space of a player's origin, cut into convex cells of one kind each.
#pragma once

#include <vector>

#include "botlib/aas/layout.h"
#include "map_writer/scene.h"

struct halfSpace_t {
    vector3_t normal;
    float dist;
};

// A brush grown to the origins that touch it.
struct volume_t {
    sceneBrush_t shape;
    bounds_t bounds;
    int32_t deniedPresence = 0;
    int32_t contents = 0;
};

// A node, or a leaf with its cell.
struct spaceNode_t {
    halfSpace_t plane = {};
    int front = 0;  // 0 in a leaf
    int back = 0;

    sceneBrush_t cell;
    int32_t presence = 0;  // 0 in solid, and outside the world
    int32_t contents = 0;

    bool IsLeaf() const { return front == 0; }
};

struct space_t {
    std::vector<volume_t> volumes;
    std::vector<spaceNode_t> nodes;  // the root comes first
};

space_t Space_Build(const mapScene_t& scene);

vector3_t Space_CenterOf(const sceneBrush_t& cell);

// A part of a cell's side, and the leaf that lies outside it.
struct contact_t {
    halfSpace_t plane;  // facing out of the cell
    winding_t winding;
    int leaf;
};

std::vector<contact_t> Space_Contacts(const space_t& space, int leaf);

bool Space_IsOnLadder(const space_t& space, vector3_t point, vector3_t normal);
