// Areas are parts of the map that doors can shut off from each other.
#include <algorithm>
#include <array>

#include "base/error.h"
#include "collision/clip_map.h"
#include "common/cvar.h"
#include "formats/map_file.h"

namespace {

// Means not reached yet; real numbers start at 1.
constexpr int NOT_FLOODED = 0;

int AreaCount() {
    return static_cast<int>(cm.areas.size());
}

// A square table by rows: with 4 areas, the pair 2, 3 is at 2 * 4 + 3 = 11 and its mirror 3, 2 at
// 14. Indices are not checked here.
int32_t& PortalReferences(int from, int to) {
    return cm.areaPortals[from * cm.areas.size() + to];
}

// An area gets its number as it is put on the stack, so none is stacked twice and MAX_MAP_AREAS
// places are enough.
void FloodGroup(int firstArea, int floodNumber) {
    std::array<int, MAX_MAP_AREAS> waiting;
    size_t waitingCount = 0;
    const auto reach = [&](int area) {
        cm.areas[area].floodNumber = floodNumber;
        waiting[waitingCount++] = area;
    };

    reach(firstArea);
    while (waitingCount > 0) {
        const int area = waiting[--waitingCount];
        for (int other = 0; other < AreaCount(); ++other)
            if (PortalReferences(area, other) > 0 && cm.areas[other].floodNumber == NOT_FLOODED) reach(other);
    }
}

}  // namespace

void CM_FloodAllAreas() {
    // Old numbers have to go first, as FloodGroup takes a numbered area for one already reached.
    for (clipArea_t& area : cm.areas) area.floodNumber = NOT_FLOODED;

    int floodNumber = NOT_FLOODED;
    for (int area = 0; area < AreaCount(); ++area)
        if (cm.areas[area].floodNumber == NOT_FLOODED) FloodGroup(area, ++floodNumber);
}

void CM_AdjustAreaPortalState(int area1, int area2, bool open) {
    if (area1 < 0 || area2 < 0) return;
    if (area1 >= AreaCount() || area2 >= AreaCount())
        Com_Error(ERROR_DROP, "CM_ChangeAreaPortalState: bad area number");

    const int change = open ? 1 : -1;
    // Both directions change together, which keeps the table symmetric. A portal with two
    // references stays open when one goes.
    PortalReferences(area1, area2) += change;
    PortalReferences(area2, area1) += change;
    if (!open && PortalReferences(area2, area1) < 0)
        Com_Error(ERROR_DROP, "CM_AdjustAreaPortalState: negative reference count");

    // Closing a portal can split a group, so all numbers are made anew.
    CM_FloodAllAreas();
}

bool CM_AreasConnected(int area1, int area2) {
    if (Cvar_IsOn(cm.noAreas)) return true;
    if (area1 < 0 || area2 < 0) return false;
    if (area1 >= AreaCount() || area2 >= AreaCount()) Com_Error(ERROR_DROP, "area >= cm.numAreas");
    return cm.areas[area1].floodNumber == cm.areas[area2].floodNumber;
}

// Ten areas take (10 + 7) / 8 = 2 bytes, and area 9 is bit 1 of the second. Bits are only added,
// so the caller clears the buffer first, or merges several areas.
int CM_WriteAreaBits(std::span<uint8_t> buffer, int area) {
    const auto mask = buffer.first(std::min(buffer.size(), (cm.areas.size() + 7) / 8));

    if (Cvar_IsOn(cm.noAreas) || area == NO_AREA) {
        std::fill(mask.begin(), mask.end(), UINT8_MAX);
    } else if (area >= 0 && area < AreaCount()) {
        for (size_t other = 0; other < std::min(cm.areas.size(), mask.size() * 8); ++other)
            if (cm.areas[other].floodNumber == cm.areas[area].floodNumber) mask[other / 8] |= 1 << other % 8;
    }
    return static_cast<int>(mask.size());
}
