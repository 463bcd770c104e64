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

// Only its face towards the yard is drawn.
sceneBrush_t Panel(const bounds_t& box, const sceneShader_t& shader) {
    sceneBrush_t brush = Scene_Box(box, shader);
    for (sceneSide_t& side : brush.sides)
        if (side.normal.x >= 0) side.shader.surfaceFlags |= SURF_NODRAW;
    return brush;
}

// Only its face that looks up is drawn, a little above the floor that it lies on.
sceneBrush_t Plate(const bounds_t& area) {
    constexpr float RAISE = 0.125f, THICKNESS = 1;
    sceneBrush_t brush = Scene_Box(
        {{area.mins.x, area.mins.y, area.mins.z - THICKNESS}, {area.maxs.x, area.maxs.y, area.mins.z + RAISE}},
        PAD_SHADER);
    for (sceneSide_t& side : brush.sides)
        if (side.normal.z <= 0) side.shader.surfaceFlags |= SURF_NODRAW;
    return brush;
}

// A vault over the halls, from the yard's end to the teleporter, in pieces whose arch rises higher towards the far
// end. Where two pieces meet, the one that curves more across is cut into more strips along the seam.
void AddVault(sceneModel_t& decor) {
    constexpr float SPRING = 296;  // where the arch leaves the walls
    constexpr float SIDE = 128;
    struct arch_t {
        float x;
        float rise;  // of the middle control point above the springing
    };
    constexpr arch_t ARCHES[] = {{LADDER_HALL.mins.x, 48}, {640, 48}, {1024, 96}, {BRIDGE_HALL.maxs.x, 160}};
    const sceneShader_t vault = {CEILING_SHADER.name, CONTENTS_SOLID, SURF_NONSOLID};

    for (size_t i = 0; i + 1 < std::size(ARCHES); ++i) {
        scenePatch_t patch = {vault, 3, 3};
        const arch_t& near = ARCHES[i];
        const arch_t& far = ARCHES[i + 1];
        for (const float share : {0.0f, 0.5f, 1.0f}) {
            const float x = near.x + (far.x - near.x) * share;
            const float rise = near.rise + (far.rise - near.rise) * share;
            for (const float y : {-SIDE, 0.0f, SIDE}) patch.points.push_back({x, y, SPRING + (y == 0 ? rise : 0)});
        }
        decor.patches.push_back(patch);
    }
}

}  // namespace

sceneLook_t Mill_Look() {
    constexpr vector3_t GRANITE = {0.42f, 0.42f, 0.44f};
    sceneLook_t look = {
        .materials = {{WALL_SHADER.name, {128, GRANITE}},
                      {FLOOR_SHADER.name, {128, {0.4f, 0.36f, 0.3f}}},
                      {CEILING_SHADER.name, {128, {0.5f, 0.48f, 0.44f}}},
                      {TRACK_SHADER.name, {96, {0.46f, 0.22f, 0.14f}}},
                      {TILE_SHADER.name, {64, {0.12f, 0.34f, 0.42f}}},
                      {WATER_SHADER.name, {192}}},
        .fogs = {{"textures/course/depths", WATER}},
        .lighting = {.ambient = {0.16f, 0.15f, 0.15f}, .luxelSize = 16, .bounces = 1},
    };
    // The teleporter shimmers where a runner steps into it, and the jump pad is a plate on the shelf.
    const bounds_t gate = {TELEPORTER.mins + vector3_t{1, 0, 0},
                           {TELEPORTER.mins.x + 2, TELEPORTER.maxs.y, TELEPORTER.maxs.z}};
    look.decor.brushes = {Panel(SCREEN, SCREEN_SHADER), Panel(WINDOW, WINDOW_SHADER), Panel(gate, GATE_SHADER),
                          Plate(JUMP_PAD)};
    AddVault(look.decor);
    return look;
}

std::vector<mapEntity_t> Mill_LookEntities() {
    constexpr int32_t ALONG_Y = 2;
    std::vector<mapEntity_t> entities = {
        {"misc_portal_surface", (WINDOW.mins + WINDOW.maxs) / 2, {{"target", "screen"}}},
        {"misc_portal_camera", CAMERA, {{"targetname", "screen"}, {"angle", "0"}}},
        // Across the yard's far wall, round the door.
        {"misc_lamp",
         SWINGING_LAMP,
         {{"height", Str_Format("%g", LAMP_REACH)},
          {"speed", Str_Format("%i", LAMP_PERIOD_MSEC / 1000)},
          {"spawnflags", Str_Format("%i", ALONG_Y)},
          {"light", "400"}}},
    };
    for (int i = 0; i < 3; ++i) {
        constexpr const char* WHEELS[] = {"models/mill/wheel.md3", "models/mill/wheel.mdr", "models/mill/wheel.iqm"};
        entities.push_back({"misc_model",
                            WHEEL_ROW + vector3_t{0, 120.0f * static_cast<float>(i - 1), 0},
                            {{"mesh", WHEELS[i]}, {"fps", "8"}}});
    }
    for (const lamp_t& lamp : LAMPS)
        entities.push_back({"light", lamp.origin, {{"light", Str_Format("%g", lamp.reach)}, {"color", "1.3 1 0.7"}}});
    return entities;
}
