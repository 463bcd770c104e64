#include "mill/look.h"

#include "base/text.h"
#include "mill/plan.h"

namespace {

struct lamp_t {
    vector3_t origin;
    float reach;
};

// A lamp high in each room, and more where the rooms are long.
constexpr lamp_t LAMPS[] = {
    {{192, 0, 200}, 420},  {{592, 0, 300}, 480},  {{900, 0, 320}, 420},  {{1150, 0, 320}, 420}, {{1344, 0, 280}, 240},
    {{1576, 0, 400}, 520}, {{1900, 0, 400}, 560}, {{2100, 0, 440}, 420}, {{2368, 0, 540}, 520}, {{1800, 0, -60}, 360},
};

}  // namespace

sceneLook_t Mill_Look() {
    constexpr vector3_t GRANITE = {0.42f, 0.42f, 0.44f};
    return {
        .materials = {{WALL_SHADER.name, {128, GRANITE}},
                      {FLOOR_SHADER.name, {128, {0.4f, 0.36f, 0.3f}}},
                      {CEILING_SHADER.name, {128, {0.5f, 0.48f, 0.44f}}},
                      {TRACK_SHADER.name, {96, {0.46f, 0.22f, 0.14f}}},
                      {TILE_SHADER.name, {64, {0.12f, 0.34f, 0.42f}}},
                      {WATER_SHADER.name, {192}}},
        .fogs = {{"textures/course/depths", WATER}},
        .lighting = {.ambient = {0.16f, 0.15f, 0.15f}, .luxelSize = 16, .bounces = 1},
    };
}

std::vector<mapEntity_t> Mill_LookEntities() {
    std::vector<mapEntity_t> entities;
    for (const lamp_t& lamp : LAMPS)
        entities.push_back({"light", lamp.origin, {{"light", Str_Format("%g", lamp.reach)}, {"color", "1.3 1 0.7"}}});
    return entities;
}
