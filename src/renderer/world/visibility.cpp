/*
 * Finds the leaf that holds the viewpoint and stamps the potentially visible leafs and their
 * ancestors with the current mark count. The stamps are kept while cluster, mode and area mask
 * stay the same, and raising the count makes older stamps stale without clearing them.
 */
#include <utility>

#include "base/geometry.h"
#include "renderer/imports.h"
#include "renderer/scene/front_end.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

// False for a bit that the row does not have.
bool HasBit(std::span<const uint8_t> row, int bit) {
    // Bit 10 is bit 2 of byte 1.
    return bit >= 0 && bit / 8 < std::ssize(row) && row[bit / 8] >> bit % 8 & 1;
}

void MarkLeafs(worldData_t& world, const visKey_t& key) {
    const size_t rowBytes = world.clusterRowBytes;
    const std::span row = world.visRows.subspan(key.cluster * rowBytes, rowBytes);

    for (worldNode_t& leaf : world.leafs) {
        const bool isVisible = row.empty() ? leaf.cluster != NO_CLUSTER : HasBit(row, leaf.cluster);
        // A set bit in the area mask hides the area.
        if (!isVisible || HasBit(key.areaMask, leaf.area)) continue;

        // A node with the current mark already has marked ancestors, so the walk can stop there.
        for (worldNode_t* node = &leaf; node && node->visMark != world.visMarkCount; node = node->parent)
            node->visMark = world.visMarkCount;
    }
}

}  // namespace

const worldNode_t& R_PointInLeaf(vector3_t point) {
    // A point exactly on a plane goes to the back child.
    const worldNode_t* node = &renderer.world->nodes[0];
    while (!node->IsLeaf()) node = node->children[Plane_Distance(*node->plane, point) > 0 ? 0 : 1];
    return *node;
}

bool RE_PointInPVS(vector3_t from, vector3_t to) {
    return renderer.world && HasBit(ri.CM_ClusterPVS(R_PointInLeaf(from).cluster), R_PointInLeaf(to).cluster);
}

void R_MarkVisibleNodes() {
    if (r_lockpvs->intValue) return;

    worldData_t& world = *renderer.world;
    const worldNode_t& leaf = R_PointInLeaf(frontEnd.view.visOrigin);
    const visKey_t key = {leaf.cluster, r_novis->intValue || leaf.cluster == NO_CLUSTER,
                          std::to_array(frontEnd.scene.areaMask)};
    // Taken before the early return, so that a change to the variable forces just one new marking.
    const bool wasAskedToShow = std::exchange(r_showcluster->modified, false);
    if (world.visMarkCount > 0 && key == world.markedFor && !wasAskedToShow) return;

    if (r_showcluster->intValue) ri.Printf(PRINTLEVEL_ALL, "cluster:%i  area:%i\n", leaf.cluster, leaf.area);
    world.markedFor = key;
    ++world.visMarkCount;

    if (!key.ignoresRows) return MarkLeafs(world, key);
    for (worldNode_t& node : world.nodes) node.visMark = world.visMarkCount;
}
