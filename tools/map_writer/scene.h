// A map as it is described in code: convex brushes, curved patches, and entities that may have models of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi/surface.h"
#include "base/vector.h"
#include "collision/winding.h"

struct sceneShader_t {
    std::string name = "textures/solid";
    int32_t contents = CONTENTS_SOLID;
    int32_t surfaceFlags = 0;

    bool operator==(const sceneShader_t&) const = default;
};

// The brush lies behind it.
struct sceneSide_t {
    vector3_t normal;
    float dist;
    sceneShader_t shader;
};

// In the world, a solid brush shapes the tree and blocks sight unless it has CONTENTS_DETAIL, and a brush with
// CONTENTS_AREAPORTAL that closes a passage parts two areas.
struct sceneBrush_t {
    sceneShader_t shader;  // gives the contents
    std::vector<sceneSide_t> sides;
};

// Control points row by row. With columns along +x and rows along +y it faces up.
struct scenePatch_t {
    sceneShader_t shader;
    int width;
    int height;
    std::vector<vector3_t> points;
};

struct sceneModel_t {
    std::vector<sceneBrush_t> brushes;
    std::vector<scenePatch_t> patches;

    bool Empty() const { return brushes.empty() && patches.empty(); }
};

using sceneKeys_t = std::vector<std::pair<std::string, std::string>>;

// The writer adds the keys "origin" and "model". Models are numbered from 1, in the order of their entities.
struct mapEntity_t {
    std::string className;
    std::optional<vector3_t> origin;
    sceneKeys_t keys;
    sceneModel_t model;
};

// Once an entity has an origin, open space that no origin can reach is outside, and has no cluster or area.
struct mapScene_t {
    sceneModel_t world;
    sceneKeys_t worldKeys;
    std::vector<mapEntity_t> entities;
    bool hasVisibility = true;  // working it out takes long for more than a few thousand leafs
};

sceneBrush_t Scene_Box(const bounds_t& box, const sceneShader_t& shader = {});

// The half of the box below a slope that rises along the x or y axis.
sceneBrush_t Scene_Ramp(const bounds_t& box, int axis, const sceneShader_t& shader = {});

// Solid boxes of that thickness which enclose the rooms and do not overlap. Rooms that touch are open to each other.
std::vector<bounds_t> Scene_WallsAround(const std::vector<bounds_t>& rooms, float thickness);

// The polygon of each side; it is empty for a side that the others cut away.
std::vector<winding_t> Scene_SideWindings(const sceneBrush_t& brush);

bounds_t Scene_BrushBounds(const sceneBrush_t& brush);
bounds_t Scene_ModelBounds(const sceneModel_t& model);

// "" when there is no such key.
std::string Scene_KeyValue(const sceneKeys_t& keys, std::string_view key);
