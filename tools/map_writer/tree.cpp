/*
 * Builds a binary tree of planes over the world's brushes, and finds the leafs that a box touches.
 * Each brush becomes a convex piece that is sorted to the front or back of a chosen plane, or cut
 * in two by it, while the node's own space is cut alongside. The recursion ends where an opaque
 * piece fills the space or no structural side is left to split along. Nodes and leafs are appended
 * to the shared tree as they are made, and they refer to each other by index. Patches widen the
 * bounds of the whole but do not shape the tree.
 */
#include "map_writer/tree.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/geometry.h"
#include "base/random.h"
#include "formats/map_file.h"

namespace {

constexpr float SPLIT_EPSILON = 0.02f;
constexpr float WORLD_MARGIN = 64;
constexpr size_t CANDIDATES_TRIED = 24;
constexpr int COST_OF_A_SPLIT = 4;  // against one piece more on one side than on the other

struct face_t {
    mapPlane_t plane;
    winding_t winding;
    bool splits;  // a side of a structural brush that no node lies in yet
};

// A convex solid: the space of a node, or what a brush has in it.
struct piece_t {
    std::vector<face_t> faces;
    int32_t brush = 0;
    int32_t contents = 0;
};

// Detail and translucent brushes are left out: they are listed in the leafs they reach but never
// make one solid.
bool IsOpaque(int32_t contents) {
    return (contents & CONTENTS_SOLID) && !(contents & (CONTENTS_DETAIL | CONTENTS_TRANSLUCENT));
}

piece_t MakePiece(const sceneBrush_t& brush, int32_t number) {
    piece_t piece = {.brush = number, .contents = brush.shader.contents};
    const bool isStructural = IsOpaque(piece.contents) || (piece.contents & CONTENTS_AREAPORTAL);
    const std::vector<winding_t> windings = Scene_SideWindings(brush);
    for (size_t i = 0; i < windings.size(); ++i)
        if (!windings[i].empty())
            piece.faces.push_back({{brush.sides[i].normal, brush.sides[i].dist}, windings[i], isStructural});
    return piece;
}

// Subtracting from zero gives a plain 0 where a minus sign would give -0.
mapPlane_t Flipped(const mapPlane_t& plane) {
    return {vector3_t{} - plane.normal, 0 - plane.dist};
}

// A mask of boxSide_t; a piece too thin to tell counts as in front.
int SidesOf(const piece_t& piece, const mapPlane_t& plane) {
    int sides = 0;
    for (const face_t& face : piece.faces) {
        for (const vector3_t point : face.winding) {
            const float distance = Vec3_Dot(point, plane.normal) - plane.dist;
            // Points within the epsilon count for neither side, so a piece that only touches the
            // plane is not cut.
            if (std::abs(distance) > SPLIT_EPSILON) sides |= distance > 0 ? BOX_IN_FRONT : BOX_BEHIND;
        }
    }
    return sides != 0 ? sides : BOX_IN_FRONT;
}

winding_t Section(const piece_t& piece, const mapPlane_t& plane) {
    winding_t section = BaseWindingForPlane(plane.normal, plane.dist);
    for (const face_t& face : piece.faces)
        Winding_ChopInPlace(section, -face.plane.normal, -face.plane.dist, SPLIT_EPSILON);
    return section;
}

// What lies behind the plane.
piece_t Clipped(const piece_t& piece, const mapPlane_t& plane) {
    // The cut itself becomes a face, so that the piece stays closed. It may not split again, since
    // a node already lies in it. To get the part in front, callers pass the flipped plane.
    piece_t rest = {{{plane, Section(piece, plane), false}}, piece.brush, piece.contents};
    for (face_t face : piece.faces) {
        Winding_ChopInPlace(face.winding, -plane.normal, -plane.dist, SPLIT_EPSILON);
        if (!face.winding.empty()) rest.faces.push_back(std::move(face));
    }
    return rest;
}

bounds_t BoundsOf(const piece_t& piece) {
    bounds_t bounds = Bounds_Clear();
    for (const face_t& face : piece.faces)
        for (const vector3_t point : face.winding) Bounds_AddPoint(point, bounds);
    return bounds;
}

// When none of a structural piece's sides is left to split along, it fills the node's space.
bool FillsSpace(const piece_t& piece) {
    // This is also true of detail pieces, whose faces never split, so callers test IsOpaque as
    // well.
    return std::ranges::none_of(piece.faces, &face_t::splits);
}

// Lower is better. With 5 pieces in front, 3 behind and 2 cut, the cost is 2 + 4 * 2 = 10.
int CostOf(const std::vector<piece_t>& pieces, const mapPlane_t& plane) {
    int counts[BOX_CROSSES + 1] = {};
    for (const piece_t& piece : pieces) ++counts[SidesOf(piece, plane)];
    return std::abs(counts[BOX_IN_FRONT] - counts[BOX_BEHIND]) + COST_OF_A_SPLIT * counts[BOX_CROSSES];
}

std::optional<mapPlane_t> ChooseSplitter(const std::vector<piece_t>& pieces) {
    std::vector<mapPlane_t> candidates;
    for (const piece_t& piece : pieces) {
        // No result means that the space becomes a leaf. Once an opaque piece fills it, the sides
        // of other pieces in there no longer matter.
        if (IsOpaque(piece.contents) && FillsSpace(piece)) return std::nullopt;
        for (const face_t& face : piece.faces)
            if (face.splits) candidates.push_back(face.plane);
    }

    std::optional<mapPlane_t> best;
    int lowestCost = INT_MAX;
    // A fixed seed makes the same pieces give the same tree each time.
    uint32_t seed = 1;
    for (size_t tried = 0; tried < std::min(candidates.size(), CANDIDATES_TRIED); ++tried) {
        const auto drawn = static_cast<size_t>(Rand_Float(seed) * static_cast<float>(candidates.size()));
        // Up to 24 candidates are tried in turn. Beyond that, 24 are drawn, perhaps some of them
        // twice; with 100 candidates a draw of 0.5 picks number 50. A plane shared by several
        // faces is listed once for each, and so is likelier to be drawn.
        const size_t i = candidates.size() > CANDIDATES_TRIED ? drawn : tried;
        const int cost = CostOf(pieces, candidates[i]);
        if (cost >= lowestCost) continue;
        lowestCost = cost;
        best = candidates[i];
    }

    // Only a plane that faces along its axis counts as axial.
    const bool facesBack = best && best->normal.x + best->normal.y + best->normal.z < 0;
    // Flipping only swaps which child is the front one, as AddNode sorts the pieces by the plane
    // returned here.
    return facesBack ? Flipped(*best) : best;
}

// Exact comparison is enough for the face that supplied the plane, which was copied or flipped but
// not recomputed. Faces of other brushes in that plane retire with it. Since every split along a
// side retires at least that one, the recursion comes to an end.
void RetireSidesIn(piece_t& piece, const mapPlane_t& plane) {
    for (face_t& face : piece.faces)
        for (const mapPlane_t& same : {plane, Flipped(plane)})
            if (face.plane.normal == same.normal && face.plane.dist == same.dist) face.splits = false;
}

int32_t AddLeaf(tree_t& tree, const piece_t& space, const std::vector<piece_t>& pieces) {
    treeLeaf_t leaf = {BoundsOf(space)};
    for (const piece_t& piece : pieces) {
        // Splitting keeps the pieces in order and puts at most one part of each on either side, so
        // the numbers ascend without duplicates.
        leaf.brushes.push_back(piece.brush);
        leaf.isSolid |= IsOpaque(piece.contents) && FillsSpace(piece);
        leaf.isAreaPortal |= (piece.contents & CONTENTS_AREAPORTAL) != 0;
    }
    tree.leafs.push_back(leaf);
    return Map_ChildOfLeaf(static_cast<int32_t>(tree.leafs.size()) - 1);
}

int32_t AddSubtree(tree_t& tree, const piece_t& space, std::vector<piece_t> pieces);

int32_t AddNode(tree_t& tree, const piece_t& space, std::vector<piece_t> pieces, const mapPlane_t& plane) {
    std::vector<piece_t> front;
    std::vector<piece_t> back;
    for (piece_t& piece : pieces) {
        // This must come before the cut, so that both halves inherit the retired sides.
        RetireSidesIn(piece, plane);
        const int sides = SidesOf(piece, plane);
        if (sides == BOX_CROSSES) {
            front.push_back(Clipped(piece, Flipped(plane)));
            back.push_back(Clipped(piece, plane));
        } else {
            (sides == BOX_IN_FRONT ? front : back).push_back(std::move(piece));
        }
    }

    // The node takes its number before its children are made, which puts the root at 0, where
    // Tree_LeafsInBox starts.
    const auto number = static_cast<int32_t>(tree.nodes.size());
    tree.nodes.push_back({plane, {}, BoundsOf(space), Section(space, plane)});
    const int32_t frontChild = AddSubtree(tree, Clipped(space, Flipped(plane)), std::move(front));
    const int32_t backChild = AddSubtree(tree, Clipped(space, plane), std::move(back));
    // The node is looked up again by number, because adding the subtrees can move the vector's
    // contents.
    tree.nodes[number].children[0] = frontChild;
    tree.nodes[number].children[1] = backChild;
    return number;
}

int32_t AddSubtree(tree_t& tree, const piece_t& space, std::vector<piece_t> pieces) {
    const std::optional<mapPlane_t> splitter = ChooseSplitter(pieces);
    return splitter ? AddNode(tree, space, std::move(pieces), *splitter) : AddLeaf(tree, space, pieces);
}

void CollectLeafs(const tree_t& tree, int32_t child, const bounds_t& box, std::vector<int32_t>& leafs) {
    if (Map_IsLeaf(child)) return leafs.push_back(Map_LeafOfChild(child));

    const treeNode_t& node = tree.nodes[child];
    // A box that crosses the plane goes down both sides. Each leaf hangs from one node only, so
    // none is collected twice.
    const int sides = Plane_BoxSide(box, Map_MakePlane(node.plane));
    if (sides & BOX_IN_FRONT) CollectLeafs(tree, node.children[0], box, leafs);
    if (sides & BOX_BEHIND) CollectLeafs(tree, node.children[1], box, leafs);
}

}  // namespace

tree_t Tree_Build(const sceneModel_t& world) {
    std::vector<piece_t> pieces;
    for (const sceneBrush_t& brush : world.brushes)
        pieces.push_back(MakePiece(brush, static_cast<int32_t>(pieces.size())));

    // A map must have a node, even when nothing calls for one.
    const bounds_t bounds = Bounds_Widened(Scene_ModelBounds(world), WORLD_MARGIN);
    // For an empty world the bounds run from -64 to 64, and this plane at x = 0 parts them into
    // two open leafs.
    const mapPlane_t middle = {{1, 0, 0}, (bounds.mins.x + bounds.maxs.x) / 2};
    const mapPlane_t rootPlane = ChooseSplitter(pieces).value_or(middle);

    tree_t tree;
    // The space is itself a piece made from a box. Its number, contents and splitting flags are
    // not read; only its shape counts.
    AddNode(tree, MakePiece(Scene_Box(bounds), 0), std::move(pieces), rootPlane);
    return tree;
}

std::vector<int32_t> Tree_LeafsInBox(const tree_t& tree, const bounds_t& box) {
    std::vector<int32_t> leafs;
    CollectLeafs(tree, 0, box, leafs);
    return leafs;
}
