/*
 * Cuts the world into convex cells in which a player's origin is equally free everywhere. Brushes
 * are grown by the player's box, so that the player can be treated as a point, and the exposed
 * parts of their sides become borders. Divide splits space along these borders until none is left
 * in a cell, and then judges the cell by its centre. Space_Build does this twice: the first tree
 * only serves to flood the outside, and the second leaves out the borders seen from there.
 * Space_Contacts later sends a cell's sides down the finished tree to find its neighbours.
 */
#include "area_writer/space.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "base/geometry.h"

namespace {

constexpr float ON_PLANE = 0.02f;
// Larger than ON_PLANE, so that a nudged point or winding has clearly left the plane it came from.
constexpr float NUDGE = 0.1f;
// Windings below this area count as slivers from clipping and are dropped.
constexpr float SMALLEST_AREA = 0.5f;
// Leaves open space all round the world for the flood to start in and spread through; it has to
// exceed the growth of the brushes.
constexpr float WORLD_MARGIN = 64;
constexpr int32_t ANY_PRESENCE = PRESENCETYPE_STAND | PRESENCETYPE_CROUCH;

constexpr std::pair<int32_t, int32_t> LIQUIDS[] = {
    {CONTENTS_WATER, AREACF_WATER}, {CONTENTS_LAVA, AREACF_LAVA}, {CONTENTS_SLIME, AREACF_SLIME}};
constexpr std::pair<int32_t, int32_t> MARKERS[] = {{CONTENTS_DONOTENTER, AREACF_NOENTRY},
                                                   {CONTENTS_CLUSTERPORTAL, AREACF_CLUSTERPORTAL}};
constexpr std::pair<std::string_view, int32_t> MARKING_CLASSES[] = {
    {"trigger_teleport", AREACF_TELEPORTER}, {"trigger_push", AREACF_JUMPPAD}, {"func_door", AREACF_CLUSTERPORTAL}};

// A piece of the boundary between two kinds of space.
struct border_t {
    // Faces out of the volume that the piece was taken from.
    halfSpace_t plane;
    winding_t winding;
};

// The facing counts too: a caller that accepts either side of a plane asks a second time with both
// values negated.
bool IsSame(const halfSpace_t& a, vector3_t normal, float dist) {
    return Vec3_Dot(a.normal, normal) > 0.99999f && std::fabs(a.dist - dist) < ON_PLANE;
}

bool IsSubstantial(const winding_t& winding) {
    return !winding.empty() && Winding_Area(winding) >= SMALLEST_AREA;
}

winding_t Moved(winding_t winding, vector3_t offset) {
    for (vector3_t& point : winding) point += offset;
    return winding;
}

// The sides of the brush's own box keep a slope from reaching beyond its ends.
volume_t Grown(sceneBrush_t brush, const bounds_t& player, int32_t deniedPresence, int32_t contents) {
    // The box is taken from the brush before it grows, and only directions which the brush lacks
    // are added.
    for (const sceneSide_t& bevel : Scene_Box(Scene_BrushBounds(brush)).sides) {
        const auto isThere = [&](const sceneSide_t& side) { return side.normal == bevel.normal; };
        if (std::ranges::none_of(brush.sides, isThere)) brush.sides.push_back(bevel);
    }
    // Each side moves out by the reach of the box against it. With mins.x = -15, a side facing +x
    // at 64 moves to 79; with maxs.z = 32, an underside at z = 128 has dist -128, which becomes
    // -96, so origins stop at z = 96.
    for (sceneSide_t& side : brush.sides) {
        for (int i = 0; i < 3; ++i)
            side.dist -= side.normal[i] * (side.normal[i] > 0 ? player.mins[i] : player.maxs[i]);
    }
    // The bounds are measured again, since the sides have moved.
    return {brush, Scene_BrushBounds(brush), deniedPresence, contents};
}

// A trigger_multiple teleports when it fires a target_teleporter.
bool TeleportsByRelay(const mapScene_t& scene, const mapEntity_t& trigger) {
    const std::string target = Scene_KeyValue(trigger.keys, "target");
    // An empty target is refused, so that it cannot pair with a relay whose targetname is empty.
    return trigger.className == "trigger_multiple" && !target.empty() &&
           std::ranges::any_of(scene.entities, [&target](const mapEntity_t& relay) {
               return relay.className == "target_teleporter" && Scene_KeyValue(relay.keys, "targetname") == target;
           });
}

std::vector<volume_t> VolumesOf(const mapScene_t& scene) {
    std::vector<sceneBrush_t> brushes = scene.world.brushes;
    for (const scenePatch_t& patch : scene.world.patches)
        brushes.push_back(Scene_Box(Scene_ModelBounds({.patches = {patch}}), patch.shader));

    std::vector<volume_t> volumes;
    for (const sceneBrush_t& brush : brushes) {
        if (brush.shader.contents & (CONTENTS_SOLID | CONTENTS_PLAYERCLIP)) {
            // An obstacle gives two volumes. Within the first no stance fits; where only the
            // second reaches, as under a low ceiling, standing is denied and crouching remains.
            volumes.push_back(Grown(brush, CROUCH_BOX, ANY_PRESENCE, 0));
            volumes.push_back(Grown(brush, STAND_BOX, PRESENCETYPE_STAND, 0));
        }
        for (const auto& [inMap, inArea] : LIQUIDS) {
            // The empty box leaves a liquid at its own size, so the origin itself must be in it.
            // Markers are grown, so touching them is enough.
            if (brush.shader.contents & inMap) volumes.push_back(Grown(brush, {}, 0, inArea));
        }
        for (const auto& [inMap, inArea] : MARKERS) {
            if (brush.shader.contents & inMap) volumes.push_back(Grown(brush, STAND_BOX, 0, inArea));
        }
    }

    for (const mapEntity_t& entity : scene.entities) {
        for (const auto& [className, inArea] : MARKING_CLASSES) {
            // The second test lets a relaying trigger in on the teleporter row only.
            if (entity.className != className && !(inArea == AREACF_TELEPORTER && TeleportsByRelay(scene, entity)))
                continue;
            for (const sceneBrush_t& brush : entity.model.brushes)
                volumes.push_back(Grown(brush, STAND_BOX, 0, inArea));
        }
    }
    return volumes;
}

// Returns what lies outside the volume. Each side cuts off the part in front of it, which is kept,
// and hands the rest to the next side; what is left after the last side is inside and is dropped.
std::vector<winding_t> Subtract(const std::vector<winding_t>& windings, const volume_t& volume) {
    std::vector<winding_t> remains;
    for (winding_t inside : windings) {
        // Without this test a distant winding would still be cut into pieces by the planes of the
        // volume's sides.
        if (!Bounds_Intersect(Winding_Bounds(inside), volume.bounds)) {
            remains.push_back(std::move(inside));
            continue;
        }
        for (auto side = volume.shape.sides.begin(); side != volume.shape.sides.end() && !inside.empty(); ++side) {
            windingHalves_t halves = ClipWinding(inside, side->normal, side->dist, ON_PLANE);
            if (IsSubstantial(halves.front)) remains.push_back(std::move(halves.front));
            inside = std::move(halves.back);
        }
    }
    return remains;
}

// The parts of the volumes' sides that lie neither in solid nor in another volume of the same kind.
std::vector<border_t> BordersOf(const std::vector<volume_t>& volumes) {
    std::vector<border_t> borders;
    for (const volume_t& volume : volumes) {
        const std::vector<winding_t> windings = Scene_SideWindings(volume.shape);
        for (size_t i = 0; i < windings.size(); ++i) {
            if (!IsSubstantial(windings[i])) continue;

            const sceneSide_t& side = volume.shape.sides[i];
            // The winding is tested a little outside its volume. Where another volume touches the
            // side, the nudged winding lies within it and is removed, so a wall made of two
            // adjoining brushes gets no border at the joint.
            std::vector<winding_t> open = {Moved(windings[i], side.normal * NUDGE)};
            for (const volume_t& other : volumes) {
                // Crossing from one volume into another of the same kind changes nothing, and
                // within full solid no other border matters.
                const bool isAlike = other.deniedPresence == volume.deniedPresence && other.contents == volume.contents;
                if (&other != &volume && (isAlike || other.deniedPresence == ANY_PRESENCE))
                    open = Subtract(open, other);
            }
            // The pieces go back onto the plane that they are stored with.
            for (const winding_t& winding : open)
                borders.push_back({{side.normal, side.dist}, Moved(winding, side.normal * -NUDGE)});
        }
    }
    return borders;
}

// Walls come first, so that each area is a column with its own floor; among them, the one nearest the middle.
halfSpace_t ChooseSplit(const std::vector<border_t>& borders) {
    vector3_t middle = {};
    for (const border_t& border : borders)
        middle += Winding_Center(border.winding) / static_cast<float>(borders.size());

    // Pairs compare their first part first, and false sorts before true: an upright border 200
    // away beats a floor 5 away. Slopes rank with floors. There must be at least one border, as
    // the result of min_element is read directly.
    const auto cost = [middle](const border_t& border) {
        return std::pair{border.plane.normal.z != 0,
                         std::fabs(Vec3_Dot(border.plane.normal, middle) - border.plane.dist)};
    };
    return std::ranges::min_element(borders, {}, cost)->plane;
}

// Leaves out the sides that the new one cuts away.
sceneBrush_t Bounded(sceneBrush_t cell, vector3_t normal, float dist) {
    // Added last, the new side has the last winding. Sides and windings are matched by index, so a
    // side whose winding is empty is dropped along with it.
    cell.sides.push_back({normal, dist});
    const std::vector<winding_t> windings = Scene_SideWindings(cell);
    sceneBrush_t bounded;
    for (size_t i = 0; i < windings.size(); ++i) {
        if (!windings[i].empty() && Winding_Area(windings[i]) > 0) bounded.sides.push_back(cell.sides[i]);
    }
    return bounded;
}

bool Contains(const volume_t& volume, vector3_t point) {
    // The bounds are a quick refusal. A point exactly on a side counts as inside.
    return Bounds_ContainsPoint(volume.bounds, point) &&
           std::ranges::all_of(volume.shape.sides,
                               [point](const sceneSide_t& side) { return Vec3_Dot(side.normal, point) <= side.dist; });
}

using isOpen_t = std::function<bool(vector3_t point)>;

void Classify(spaceNode_t& leaf, const std::vector<volume_t>& volumes, const isOpen_t& isOpen) {
    // The centre can speak for the whole cell, because the borders that crossed it have all been
    // used for splits.
    const vector3_t center = Space_CenterOf(leaf.cell);
    leaf.presence = isOpen(center) ? ANY_PRESENCE : 0;
    for (const volume_t& volume : volumes) {
        if (!Contains(volume, center)) continue;
        leaf.presence &= ~volume.deniedPresence;
        leaf.contents |= volume.contents;
    }
    // Solid leaves lose their contents, so that solid in water and plain solid are equal and
    // Divide can merge them.
    if (leaf.presence == 0) leaf.contents = 0;
}

// Returns the number of the node that it adds.
int Divide(space_t& space, const sceneBrush_t& cell, const std::vector<border_t>& borders, const isOpen_t& isOpen) {
    const int number = static_cast<int>(space.nodes.size());
    // The node takes its place before its children, so the root is number 0 and no child ever is.
    // That lets IsLeaf() read a front of 0 as "no children".
    space.nodes.push_back({.cell = cell});
    if (borders.empty()) {
        Classify(space.nodes.back(), space.volumes, isOpen);
        return number;
    }

    const halfSpace_t plane = ChooseSplit(borders);
    std::vector<border_t> inFront;
    std::vector<border_t> behind;
    for (const border_t& border : borders) {
        // Borders in the splitting plane are used up, whichever way they face. At least the chosen
        // one goes at each step, so the division comes to an end.
        if (IsSame(border.plane, plane.normal, plane.dist) || IsSame(border.plane, -plane.normal, -plane.dist))
            continue;
        windingHalves_t halves = ClipWinding(border.winding, plane.normal, plane.dist, ON_PLANE);
        if (IsSubstantial(halves.front)) inFront.push_back({border.plane, std::move(halves.front)});
        if (IsSubstantial(halves.back)) behind.push_back({border.plane, std::move(halves.back)});
    }

    // Sides face out of their cell, so the front cell is closed by the reversed plane and the back
    // cell by the plane itself.
    const int front = Divide(space, Bounded(cell, -plane.normal, -plane.dist), inFront, isOpen);
    const int back = Divide(space, Bounded(cell, plane.normal, plane.dist), behind, isOpen);
    // These are copies, since the resize below removes the originals.
    const spaceNode_t a = space.nodes[front];
    const spaceNode_t b = space.nodes[back];
    if (a.IsLeaf() && b.IsLeaf() && a.presence == b.presence && a.contents == b.contents) {
        // Two leaves are the last two nodes, number + 1 and number + 2, so the cut removes just
        // them and this node becomes a leaf.
        space.nodes.resize(number + 1);
        space.nodes[number] = {.cell = cell, .presence = a.presence, .contents = a.contents};
    } else {
        // An inner node keeps no cell; only leaves have one to ask for.
        space.nodes[number] = {plane, front, back};
    }
    return number;
}

void FindContacts(const space_t& space, int number, const halfSpace_t& plane, const winding_t& winding,
                  std::vector<contact_t>& contacts) {
    const spaceNode_t& node = space.nodes[number];
    if (!IsSubstantial(winding)) return;
    if (node.IsLeaf()) return contacts.push_back({plane, winding, number});

    // The winding lies in the node's plane, so clipping could not tell the sides apart. What is
    // outside the cell lies where `plane` faces: for a side facing +x at 64 that is the front of a
    // node with the same plane, and the back of a node facing -x at -64.
    if (IsSame(node.plane, plane.normal, plane.dist)) return FindContacts(space, node.front, plane, winding, contacts);
    if (IsSame(node.plane, -plane.normal, -plane.dist)) return FindContacts(space, node.back, plane, winding, contacts);

    const windingHalves_t halves = ClipWinding(winding, node.plane.normal, node.plane.dist, ON_PLANE);
    FindContacts(space, node.front, plane, halves.front, contacts);
    FindContacts(space, node.back, plane, halves.back, contacts);
}

int LeafAt(const space_t& space, vector3_t point) {
    int number = 0;
    while (!space.nodes[number].IsLeaf()) {
        const spaceNode_t& node = space.nodes[number];
        // A point exactly on the plane goes to the back.
        number = Vec3_Dot(node.plane.normal, point) > node.plane.dist ? node.front : node.back;
    }
    return number;
}

void FillFrom(space_t& space, vector3_t point) {
    std::vector<int> waiting = {LeafAt(space, point)};
    while (!waiting.empty()) {
        const int leaf = waiting.back();
        waiting.pop_back();
        // Setting presence to 0 also marks the leaf as visited, so a leaf that is waiting twice is
        // passed over the second time. Solid leaves stop the flood here too.
        if (std::exchange(space.nodes[leaf].presence, 0) == 0) continue;
        for (const contact_t& contact : Space_Contacts(space, leaf)) waiting.push_back(contact.leaf);
    }
}

}  // namespace

// The first division only finds the outside, so that the outer sides of walls need not cut through the rooms.
space_t Space_Build(const mapScene_t& scene) {
    space_t whole = {VolumesOf(scene)};
    std::vector<border_t> borders = BordersOf(whole.volumes);

    constexpr vector3_t MARGIN = {WORLD_MARGIN, WORLD_MARGIN, WORLD_MARGIN};
    const bounds_t world = Scene_ModelBounds(scene.world);
    const sceneBrush_t everything = Scene_Box({world.mins - MARGIN, world.maxs + MARGIN});
    Divide(whole, everything, borders, [](vector3_t) { return true; });
    // Starts at the outermost corner of the margin. Afterwards only open leaves that cannot be
    // reached from outside have a presence.
    FillFrom(whole, world.mins - MARGIN);

    const isOpen_t isInside = [&whole](vector3_t point) { return whole.nodes[LeafAt(whole, point)].presence != 0; };
    // The place just in front of a border decides. The outer side of a wall looks into flooded
    // space and goes; its inner side looks into a room and stays.
    std::erase_if(borders, [&](const border_t& border) {
        return !isInside(Winding_Center(border.winding) + border.plane.normal * NUDGE);
    });

    // The volumes are copied and not moved, and `whole` must outlive the second division, because
    // isInside still looks into its tree.
    space_t space = {whole.volumes};
    Divide(space, everything, borders, isInside);
    return space;
}

vector3_t Space_CenterOf(const sceneBrush_t& cell) {
    winding_t corners;
    // Corners of all sides are pooled, so one where three sides meet is in the list three times.
    for (const winding_t& winding : Scene_SideWindings(cell))
        corners.insert(corners.end(), winding.begin(), winding.end());
    return Winding_Center(corners);
}

std::vector<contact_t> Space_Contacts(const space_t& space, int leaf) {
    const sceneBrush_t& cell = space.nodes[leaf].cell;
    const std::vector<winding_t> windings = Scene_SideWindings(cell);
    const auto isSolid = [&space](const contact_t& contact) { return space.nodes[contact.leaf].presence == 0; };

    std::vector<contact_t> contacts;
    for (size_t i = 0; i < windings.size(); ++i) {
        std::vector<contact_t> parts;
        FindContacts(space, 0, {cell.sides[i].normal, cell.sides[i].dist}, windings[i], parts);
        // Solid beyond a side may be split among several leaves, which make no difference to a
        // face. A floor above three solid leaves gives one contact with its whole winding and not
        // three; the leaf is then merely the first of them.
        if (!parts.empty() && std::ranges::all_of(parts, isSolid))
            parts = {{parts[0].plane, windings[i], parts[0].leaf}};
        contacts.insert(contacts.end(), parts.begin(), parts.end());
    }
    return contacts;
}

bool Space_IsOnLadder(const space_t& space, vector3_t point, vector3_t normal) {
    const auto isLadder = [&](const sceneSide_t& side) {
        return (side.shader.surfaceFlags & SURF_LADDER) &&
               IsSame({side.normal, side.dist}, normal, Vec3_Dot(normal, point));
    };
    // Only upright faces qualify. The point is moved back into the obstacle, and a volume there
    // must have a ladder side in the same plane. Growing a brush shifts its sides but keeps their
    // shaders, so the flag can still be read here.
    return normal.z == 0 && std::ranges::any_of(space.volumes, [&](const volume_t& volume) {
               return volume.deniedPresence != 0 && Contains(volume, point - normal * NUDGE) &&
                      std::ranges::any_of(volume.shape.sides, isLadder);
           });
}
