/*
 * Turns the cells that Space_Build cuts into the numbered records of an area file. The steps share
 * one writer_t and depend on their order: nodes give each open leaf an area number, contacts
 * between leaves become faces and add vertices, and edges follow once all vertices exist, since a
 * side is cut at those lying on it. Ladder tops are found by comparing edge numbers, and last the
 * lists kept for each area are joined into one index. Face, edge and area references carry a
 * meaning in their sign, so number 0 is kept free of real records.
 */
#include "area_writer/area_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "area_writer/space.h"
#include "base/geometry.h"
#include "base/hash.h"
#include "botlib/aas/area_file.h"

namespace {

// Points nearer than this become one vertex, and a vertex nearer than this to a side lies on it.
constexpr float WELD_DISTANCE = 0.1f;
// The cosine of the steepest floor, about 45.6 degrees from level.
constexpr float LEAST_FLOOR_NORMAL = 0.7f;
constexpr int32_t LIQUID_CONTENTS = AREACF_WATER | AREACF_LAVA | AREACF_SLIME;

struct writer_t {
    space_t space;
    // Record 0 of these lists is a dummy: 0 stands for solid or for none, and it could not carry a
    // sign.
    areaLumps_t lumps = {.edges = {{}}, .faces = {{}}, .areas = {{}}, .settings = {{}}, .nodes = {{}}};
    // Keyed by the leaf's number in space.nodes. Solid leaves are absent, which is how AddFaces
    // recognises them.
    std::map<int, int32_t> areaOfLeaf;
    // Runs parallel to lumps.areas, dummy included. A negative number means that the area lies
    // behind the face.
    std::vector<std::vector<int32_t>> facesOfArea = {{}};
    std::vector<std::vector<int32_t>> cornersOfFace = {{}};
    std::multimap<float, int32_t> verticesByX;
    // The key has the lower vertex first, so both directions of an edge find the same number.
    std::map<aas_edge_t, int32_t> edgeNumbers;
};

int32_t LastOf(const auto& list) {
    return static_cast<int32_t>(list.size()) - 1;
}

// Finds the plane within a small tolerance or adds it together with its opposite, so that a plane
// and its reverse are always neighbours in the list.
int32_t PlaneNumber(writer_t& writer, vector3_t normal, float dist) {
    auto& planes = writer.lumps.planes;
    for (const aas_plane_t& plane : planes) {
        if (Vec3_Distance(plane.normal, normal) < 1e-4f && std::fabs(plane.dist - dist) < 0.01f)
            return static_cast<int32_t>(&plane - planes.data());
    }

    // The first of a pair faces along its axis.
    const bool flipped = Plane_TypeForNormal(-normal) != PLANETYPE_NONAXIAL;
    const float sign = flipped ? -1 : 1;
    const int32_t type = Plane_TypeForNormal(normal * sign);
    planes.push_back({normal * sign, dist * sign, type});
    planes.push_back({normal * -sign, dist * -sign, type});
    // The pair takes the last two places. For the normal (0, 0, -1) with dist -64 in an empty
    // list, (0, 0, 1) with 64 becomes number 0, and the plane asked for is number 1.
    return LastOf(planes) - !flipped;
}

// Calls `visit` with the vertices that could lie between two points.
void ForEachVertexBetween(const writer_t& writer, vector3_t a, vector3_t b, auto visit) {
    // Only x is compared, so callers still have to test the real distance. The margin keeps
    // vertices that are off by less than the weld distance.
    const auto end = writer.verticesByX.upper_bound(std::max(a.x, b.x) + WELD_DISTANCE);
    for (auto at = writer.verticesByX.lower_bound(std::min(a.x, b.x) - WELD_DISTANCE); at != end; ++at)
        visit(at->second);
}

int32_t VertexNumber(writer_t& writer, vector3_t point) {
    auto& vertices = writer.lumps.vertices;
    int32_t found = -1;
    ForEachVertexBetween(writer, point, point, [&](int32_t vertex) {
        if (Vec3_Distance(vertices[vertex], point) < WELD_DISTANCE) found = vertex;
    });
    if (found >= 0) return found;

    // Rounding comes before the vertex is stored, so that its key in verticesByX agrees with its
    // final x.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(point[i] - std::round(point[i])) < 0.01f) point[i] = std::round(point[i]);
    }
    vertices.push_back(point);
    return writer.verticesByX.emplace(point.x, LastOf(vertices))->second;
}

// Returns it as its parent's child.
int32_t AddNode(writer_t& writer, int number) {
    const spaceNode_t& node = writer.space.nodes[number];
    areaLumps_t& lumps = writer.lumps;
    if (node.IsLeaf()) {
        if (node.presence == 0) return 0;
        // The area, its settings and its face list are added together, because one number indexes
        // all three.
        lumps.areas.push_back({.number = LastOf(lumps.areas) + 1, .bounds = Scene_BrushBounds(node.cell)});
        lumps.settings.push_back({node.contents, node.contents & LIQUID_CONTENTS ? AREAF_LIQUID : 0, node.presence});
        writer.facesOfArea.emplace_back();
        // A child that is an area is given as its negative number, a child that is a node as a
        // positive one, and solid as 0.
        return -(writer.areaOfLeaf[number] = LastOf(lumps.areas));
    }

    // The place is taken before the children are added, so the root becomes node 1, right after
    // the dummy.
    lumps.nodes.emplace_back();
    const int32_t added = LastOf(lumps.nodes);
    // The children append to the same list and may move it, so the record is built apart and
    // stored by its number afterwards. The braces fix the order: plane, front, back.
    const aas_node_t record = {PlaneNumber(writer, node.plane.normal, node.plane.dist), AddNode(writer, node.front),
                               AddNode(writer, node.back)};
    lumps.nodes[added] = record;
    return added;
}

int32_t SolidFlags(const writer_t& writer, const contact_t& contact) {
    // The contact's plane faces out of the cell, into the obstacle; a floor is judged by the side
    // that faces the player.
    const vector3_t inward = -contact.plane.normal;
    if (inward.z >= LEAST_FLOOR_NORMAL) return FACEF_SOLID | FACEF_GROUND;
    return Space_IsOnLadder(writer.space, Winding_Center(contact.winding), inward) ? FACEF_SOLID | FACEF_LADDER
                                                                                   : FACEF_SOLID;
}

void AddFace(writer_t& writer, const contact_t& contact, int32_t area, int32_t neighbour) {
    const int32_t flags = neighbour == 0 ? SolidFlags(writer, contact) : 0;
    // Plane and winding are both turned round, so that the face looks into `area`, its front.
    writer.lumps.faces.push_back({.planeNumber = PlaneNumber(writer, -contact.plane.normal, -contact.plane.dist),
                                  .flags = flags,
                                  .frontArea = area,
                                  .backArea = neighbour});
    if (flags & FACEF_GROUND) writer.lumps.settings[area].flags |= AREAF_GROUNDED;
    if (flags & FACEF_LADDER) writer.lumps.settings[area].flags |= AREAF_LADDER;

    writer.facesOfArea[area].push_back(LastOf(writer.lumps.faces));
    if (neighbour != 0) writer.facesOfArea[neighbour].push_back(-LastOf(writer.lumps.faces));

    std::vector<int32_t>& corners = writer.cornersOfFace.emplace_back();
    for (const vector3_t point : Winding_Reverse(contact.winding)) corners.push_back(VertexNumber(writer, point));
}

void AddFaces(writer_t& writer) {
    for (const auto& [leaf, area] : writer.areaOfLeaf) {
        for (const contact_t& contact : Space_Contacts(writer.space, leaf)) {
            const auto other = writer.areaOfLeaf.find(contact.leaf);
            const int32_t neighbour = other != writer.areaOfLeaf.end() ? other->second : 0;
            // Two open areas meet in a contact from either side, and only the lower number adds
            // the face: areas 2 and 5 get theirs while 2 is visited. Solid has no turn of its own,
            // so its faces are added at once.
            if (neighbour == 0 || neighbour > area) AddFace(writer, contact, area, neighbour);
        }
    }
}

void AddEdge(writer_t& writer, int32_t from, int32_t to) {
    const aas_edge_t edge = {std::min(from, to), std::max(from, to)};
    const auto [known, isNew] = writer.edgeNumbers.try_emplace(edge, LastOf(writer.lumps.edges) + 1);
    if (isNew) writer.lumps.edges.push_back(edge);
    // The sign tells the direction: going from vertex 7 to 3 uses edge {3, 7} with a minus.
    writer.lumps.edgeIndex.push_back(from < to ? known->second : -known->second);
}

// A side is cut at every vertex on it, so that floors which adjoin share edge numbers.
void AddSide(writer_t& writer, int32_t from, int32_t to) {
    const auto& vertices = writer.lumps.vertices;
    const vector3_t start = vertices[from];
    vector3_t direction = vertices[to] - start;
    const float length = Vec3_Normalize(direction);

    // The stops are sorted by their distance from the start, and `to` is the last of them.
    std::map<float, int32_t> stops = {{length, to}};
    ForEachVertexBetween(writer, start, vertices[to], [&](int32_t vertex) {
        const float along = Vec3_Dot(vertices[vertex] - start, direction);
        const bool isOnSide = Vec3_Distance(Vec3_MA(start, along, direction), vertices[vertex]) < WELD_DISTANCE;
        // Vertices close to either end are left out, as they would make edges shorter than the
        // weld distance.
        if (isOnSide && along > WELD_DISTANCE && along < length - WELD_DISTANCE) stops[along] = vertex;
    });
    // Each stop is the start of the next piece: a side from 4 to 9 with vertex 6 on it gives the
    // edges 4-6 and 6-9.
    for (const auto& [along, vertex] : stops) AddEdge(writer, std::exchange(from, vertex), vertex);
}

void AddEdges(writer_t& writer) {
    for (size_t number = 1; number < writer.lumps.faces.size(); ++number) {
        const std::vector<int32_t>& corners = writer.cornersOfFace[number];
        aas_face_t& face = writer.lumps.faces[number];
        face.firstEdge = LastOf(writer.lumps.edgeIndex) + 1;
        for (size_t i = 0; i < corners.size(); ++i) {
            const int32_t next = corners[(i + 1) % corners.size()];
            // Corners that were welded into one vertex have no side between them.
            if (corners[i] != next) AddSide(writer, corners[i], next);
        }
        // Counts the pieces, which may be more than the corners.
        face.edgeCount = LastOf(writer.lumps.edgeIndex) + 1 - face.firstEdge;
    }
}

bool SharesAnEdge(const areaLumps_t& lumps, const aas_face_t& a, const aas_face_t& b) {
    const auto edgesOf = [&lumps](const aas_face_t& face) {
        return std::span{lumps.edgeIndex}.subspan(face.firstEdge, face.edgeCount);
    };
    return std::ranges::any_of(edgesOf(a), [&](int32_t edge) {
        // Signs are ignored, since two faces may run along their common edge in opposite
        // directions.
        return std::ranges::any_of(edgesOf(b), [edge](int32_t other) { return std::abs(other) == std::abs(edge); });
    });
}

// The floor that a ladder leads up to is where the climb ends, so it belongs to the ladder too.
void MarkLadderTops(writer_t& writer) {
    auto& faces = writer.lumps.faces;
    for (const aas_face_t& ladder : faces) {
        if (!(ladder.flags & FACEF_LADDER)) continue;
        for (aas_face_t& floor : faces) {
            // Comparing frontArea is enough, because a solid face has no area at its back. The
            // floor of the ladder's own area is passed over.
            if (floor.flags != (FACEF_SOLID | FACEF_GROUND) || floor.frontArea == ladder.frontArea ||
                !SharesAnEdge(writer.lumps, ladder, floor))
                continue;
            floor.flags |= FACEF_LADDER;
            writer.lumps.settings[floor.frontArea].flags |= AREAF_LADDER;
        }
    }
}

void FinishAreas(writer_t& writer) {
    for (const auto& [leaf, number] : writer.areaOfLeaf) {
        const std::vector<int32_t>& faces = writer.facesOfArea[number];
        aas_area_t& area = writer.lumps.areas[number];
        // Each area's faces lie in one unbroken run of faceIndex, which is why they are gathered
        // apart until all faces are known.
        area.firstFace = LastOf(writer.lumps.faceIndex) + 1;
        area.faceCount = LastOf(faces) + 1;
        area.center = Space_CenterOf(writer.space.nodes[leaf].cell);
        writer.lumps.faceIndex.insert(writer.lumps.faceIndex.end(), faces.begin(), faces.end());
    }
}

}  // namespace

areaLumps_t AreaWriter_Compile(const mapScene_t& scene) {
    writer_t writer = {Space_Build(scene)};
    AddNode(writer, 0);
    AddFaces(writer);
    AddEdges(writer);
    MarkLadderTops(writer);
    FinishAreas(writer);
    return std::move(writer.lumps);
}

std::vector<uint8_t> AreaWriter_Serialize(const areaLumps_t& lumps, std::span<const uint8_t> map) {
    // The checksum ties the file to exactly these map bytes, so a changed map needs a new one.
    return AAS_Serialize(lumps, AAS_VERSION_PLAIN, static_cast<int32_t>(Com_BlockChecksum(map)));
}
