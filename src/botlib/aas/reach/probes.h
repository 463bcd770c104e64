// The questions about areas and map entities that several searches for reachabilities ask.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "abi/bot_prediction.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/sampling.h"

// The least z of the normal of a plane that counts as level.
constexpr float LEVEL_NORMAL = 0.7f;

// How far apart the boxes of two areas may be that are to meet.
constexpr float NEIGHBOUR_DISTANCE = 10;

// All that ends the flight of a player who has been thrown.
constexpr int32_t FLIGHT_STOPS =
    MOVESTOP_ONGROUND | MOVESTOP_ANY_LIQUID | MOVESTOP_FALLDAMAGE | MOVESTOP_JUMPPAD | MOVESTOP_TELEPORTER;

// Whether their boxes, seen from above, come that near.
inline bool AAS_AreasWithin(int a, int b, float distance) {
    const bounds_t& first = aas.areas[a].bounds;
    const bounds_t& second = aas.areas[b].bounds;
    return first.mins.x <= second.maxs.x + distance && second.mins.x - distance <= first.maxs.x &&
           first.mins.y <= second.maxs.y + distance && second.mins.y - distance <= first.maxs.y;
}

// How far the lowest point of `upper` lies above the highest of `lower`.
inline float AAS_HeightBetween(int lower, int upper) {
    return aas.areas[upper].bounds.mins.z - aas.areas[lower].bounds.maxs.z;
}

// Calls `visit` with the reference of each floor of the area, and with that of each edge of that floor.
void AAS_ForEachFloorEdge(int area, auto visit) {
    for (const int32_t face : AAS_FacesOf(area)) {
        if (!AAS_FaceIsGround(face)) continue;
        for (const int32_t edge : AAS_EdgesOf(AAS_Face(face))) visit(face, edge);
    }
}

inline aas_box_trace_t AAS_TraceDown(vector3_t start, float depth, int presenceType) {
    return AAS_TraceBoundingBox(start, Vec3_Raised(start, -depth), presenceType, AAS_IGNORE_ENTITIES);
}

// The first ten areas along a line.
std::vector<int32_t> AAS_AreasOnLine(vector3_t start, vector3_t end);

// A reachability that skipped a portal would join two clusters behind its back.
bool AAS_AnyClusterPortal(std::span<const int32_t> areas);

// The areas from which a crouching player touches the box.
std::vector<int> AAS_AreasInReachOf(const bounds_t& box);

// No jump goes farther, even with the deepest fall.
float AAS_LongestJump();

bool AAS_IsDropAllowed(float height);
float AAS_WalkOffLedgeTime(float height);

// What the landing adds to the travel time. Unless they `addUp`, the lighter penalty hides the heavier one.
uint16_t AAS_FallPenalty(float height, bool addUp);

// "" for a missing key.
const char* AAS_EntityText(int entity, std::string_view key);

// The fallback also stands for a 0.
float AAS_EntityFloatOr(int entity, std::string_view key, float fallback);

std::vector<int> AAS_EntitiesOfClass(std::string_view className);

// The first entity with that "targetname", of any class unless one is given; 0 without one.
int AAS_FindTarget(std::string_view name, std::string_view className = {});

// 0, the world, without a "model".
int AAS_EntityInlineModel(int entity);

struct mover_t {
    int model;
    bounds_t box;  // where the map puts it
};

// Nothing, and one of the messages, without an inline model.
std::optional<mover_t> AAS_ReadMover(int entity, const char* withoutModel, const char* badModel);

// The bit of a travel type that "bot_notteam" asks for.
int32_t AAS_TeamRestriction(int entity);
