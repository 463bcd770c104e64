// A doorway is a group of areas that is open on exactly two planes, which do not meet.
#include <algorithm>
#include <array>
#include <vector>

#include "botlib/aas/clusters.h"
#include "botlib/aas/world.h"
#include "botlib/log.h"

namespace {

// Limits both the areas in a group and the faces on each of its sides.
constexpr size_t MAX_PORTAL_AREAS = 1024;
// Plane pairs have their lowest bit cleared and so are even, which means that -1 cannot match one.
constexpr int NO_PLANE = -1;

// What the group is open to on one of its two planes.
struct side_t {
    int planePair = NO_PLANE;
    std::vector<const aas_face_t*> faces;
    std::vector<int> areas;
};

bool Holds(const std::vector<int>& list, int value) {
    return std::ranges::find(list, value) != list.end();
}

// Floods from one area through open faces, into the neighbours that `accepts` takes.
std::vector<int> Flood(int first, auto accepts) {
    std::vector<int> found = {first};
    // `found` is both the queue and the result. It grows inside the loop, so it is walked by
    // index, as push_back may move the elements. The flood ends early once it passes the limit,
    // and IsDoorway refuses such a group by its size.
    for (size_t i = 0; i < found.size() && found.size() <= MAX_PORTAL_AREAS; ++i) {
        const int area = found[i];
        for (const int32_t reference : AAS_FacesOf(area)) {
            const aas_face_t& face = AAS_Face(reference);
            const int neighbour = AAS_AreaAcross(face, area);
            if (!(face.flags & FACEF_SOLID) && accepts(area, neighbour) && !Holds(found, neighbour))
                found.push_back(neighbour);
        }
    }
    return found;
}

// A doorway takes in the room above it that a player can only crouch in.
std::vector<int> AAS_CollectLowerPresenceAreas(int first) {
    return Flood(first, [](int area, int neighbour) {
        const int32_t here = aas.settings[area].presenceType;
        const int32_t there = aas.settings[neighbour].presenceType;
        // The neighbour's presence bits must be a proper subset of this area's. From 6 the flood
        // enters 4, but from 4 it enters neither 6 nor another 4. Settings are read before the
        // test for area 0, so entry 0 must exist.
        return neighbour != 0 && (here & ~there) && !(there & ~here);
    });
}

// Comparing sizes works because the lists given here hold no area twice. An empty side fails, so a
// doorway must lead somewhere on both sides.
bool AAS_AreaGroupConnected(const std::vector<int>& areas) {
    return !areas.empty() &&
           Flood(areas[0], [&areas](int, int neighbour) { return Holds(areas, neighbour); }).size() == areas.size();
}

// False when the member rules the group out.
bool SortFaces(int member, const std::vector<int>& group, std::array<side_t, 2>& sides) {
    // The sides gather faces from the whole group, so the old sizes are needed to tell whether
    // this member itself opens on both planes.
    const std::array before = {sides[0].faces.size(), sides[1].faces.size()};
    for (const int32_t reference : AAS_FacesOf(member)) {
        const aas_face_t& face = AAS_Face(reference);
        const int neighbour = AAS_AreaAcross(face, member);
        if ((face.flags & FACEF_SOLID) || Holds(group, neighbour)) continue;
        // A group next to an existing portal is refused, which keeps separate portals from
        // touching.
        if (aas.settings[neighbour].contents & AREACF_CLUSTERPORTAL) return false;

        // Planes 6 and 7 both give 6, so the two directions of one plane count as one side.
        const int planePair = face.planeNumber & ~1;
        // Sides are claimed in order, so the first is taken before the second. A third plane finds
        // no side and rules the group out.
        const auto side = std::ranges::find_if(sides, [planePair](const side_t& each) {
            return each.planePair == planePair || each.planePair == NO_PLANE;
        });
        if (side == sides.end() || side->faces.size() == MAX_PORTAL_AREAS) return false;

        side->planePair = planePair;
        side->faces.push_back(&face);
        if (!Holds(side->areas, neighbour)) side->areas.push_back(neighbour);
    }
    return sides[0].faces.size() > before[0] && sides[1].faces.size() > before[1];
}

std::vector<int> SortedEdgesOf(const side_t& side) {
    std::vector<int> edges;
    for (const aas_face_t* face : side.faces) {
        // The sign of an edge reference is dropped, so an edge used in both directions compares
        // equal.
        for (const int32_t edge : AAS_EdgesOf(*face)) edges.push_back(std::abs(edge));
    }
    std::ranges::sort(edges);
    return edges;
}

bool IsDoorway(const std::vector<int>& group) {
    if (group.size() > MAX_PORTAL_AREAS) {
        BotPrint(BOTPRINT_FATAL, "MAX_PORTALAREAS\n");
        return false;
    }

    std::array<side_t, 2> sides;
    if (!std::ranges::all_of(group, [&](int member) { return SortFaces(member, group, sides); })) return false;
    if (!AAS_AreaGroupConnected(sides[0].areas) || !AAS_AreaGroupConnected(sides[1].areas)) return false;

    const std::vector<int> frontEdges = SortedEdgesOf(sides[0]);
    // One shared edge is enough to show that the two planes meet.
    return std::ranges::none_of(SortedEdgesOf(sides[1]),
                                [&](int edge) { return std::ranges::binary_search(frontEdges, edge); });
}

int AAS_TestPortalGroup(int area) {
    const std::vector<int> group = AAS_CollectLowerPresenceAreas(area);
    if (!IsDoorway(group)) return 0;

    // Marking affects later tests: marked areas are skipped by the search, and SortFaces refuses
    // groups that border them. The outcome thus depends on the order in which areas are visited.
    for (const int member : group) {
        aas.settings[member].contents |= AREACF_CLUSTERPORTAL | AREACF_FOUNDPORTAL;
        BotLogPrintf("possible portal: %d\r\n", member);
    }
    return static_cast<int>(group.size());
}

}  // namespace

// Counts areas, not doorways: a doorway of three areas adds 3. The search starts at 1 because area
// 0 stands for no area.
int AAS_SearchPortalAreas() {
    int count = 0;
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        const aas_area_settings_t& settings = aas.settings[area];
        if (!(settings.contents & AREACF_CLUSTERPORTAL) && (settings.flags & AREAF_GROUNDED))
            count += AAS_TestPortalGroup(area);
    }
    return count;
}
