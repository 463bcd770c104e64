#include "course/course.h"

#include "shared/rules.h"

namespace {

constexpr float WALL_THICKNESS = 16;

constexpr bounds_t HALL = {{0, -192, 0}, {512, 192, 256}};
constexpr bounds_t GALLERY_PASSAGE = {{64, -448, 0}, {160, -192, 128}};
constexpr bounds_t GALLERY = {{64, -576, 0}, {512, -448, 128}};
constexpr bounds_t CLIMB = {{512, -96, 16}, {896, 96, 256}};
constexpr bounds_t POOL_HALL = {{896, -256, 0}, {1664, 256, 384}};
constexpr bounds_t BASIN = {{1024, -256, -128}, {1472, 256, 0}};
constexpr bounds_t DOORWAY = {{1664, -64, 0}, {1696, 64, 128}};
constexpr bounds_t FINISH_ROOM = {{1696, -192, 0}, {2208, 192, 256}};

constexpr bounds_t STEP = {{320, -192, 0}, {512, 192, 16}};
constexpr bounds_t RAMP = {{576, -96, 16}, {832, 96, 112}};
constexpr bounds_t LANDING = {{832, -96, 16}, {896, 96, 112}};
constexpr bounds_t LEDGE = {{896, -256, 0}, {1024, 256, 112}};
constexpr bounds_t WATER = {{1024, -256, -128}, {1472, 256, -8}};
constexpr bounds_t SHORE = {{1216, -256, -128}, {1472, 256, 0}};
constexpr bounds_t BANK = {{64, 96, 0}, {304, 192, 96}};

// The portal lies within the door, so that the door touches both areas.
constexpr bounds_t DOOR = {{1672, -64, 0}, {1688, 64, 128}};
constexpr bounds_t DOOR_PORTAL = {{1676, -64, 0}, {1684, 64, 128}};

constexpr vector3_t RUNNER_START = {64, 0, 25};
constexpr bounds_t START_LINE = {{160, -192, 0}, {176, 192, 256}};
constexpr bounds_t FINISH_LINE = {{2080, -192, 0}, {2096, 192, 256}};

constexpr int32_t UNSEEN = SURF_NODRAW | SURF_NONSOLID | SURF_NOLIGHTMAP;

const sceneShader_t WALL_SHADER = {"textures/course/wall"};
const sceneShader_t FLOOR_SHADER = {"textures/course/floor"};
const sceneShader_t CEILING_SHADER = {"textures/course/ceiling"};
const sceneShader_t TRACK_SHADER = {"textures/course/track"};
const sceneShader_t BANK_SHADER = {"textures/course/bank"};
const sceneShader_t DOOR_SHADER = {"textures/course/door", CONTENTS_SOLID, SURF_METALSTEPS};
const sceneShader_t WATER_SHADER = {"textures/course/water", CONTENTS_WATER | CONTENTS_TRANSLUCENT,
                                    SURF_NONSOLID | SURF_NOLIGHTMAP};
const sceneShader_t PORTAL_SHADER = {"textures/course/areaportal", CONTENTS_AREAPORTAL, UNSEEN};
const sceneShader_t TRIGGER_SHADER = {"textures/course/trigger", CONTENTS_TRIGGER, UNSEEN};

// Masonry, with `top` on whatever faces up.
sceneBrush_t Dressed(sceneBrush_t brush, const sceneShader_t& top) {
    brush.shader = WALL_SHADER;
    for (sceneSide_t& side : brush.sides) {
        if (side.normal.z == 0)
            side.shader = WALL_SHADER;
        else
            side.shader = side.normal.z > 0 ? top : CEILING_SHADER;
    }
    return brush;
}

// Curves from the floor up the wall at the box's high y.
scenePatch_t QuarterPipe(const bounds_t& box) {
    const auto [mins, maxs] = box;
    scenePatch_t patch = {BANK_SHADER, 3, 3};
    for (const vector3_t row : {vector3_t{0, mins.y, mins.z}, {0, maxs.y, mins.z}, {0, maxs.y, maxs.z}})
        for (const float x : {mins.x, (mins.x + maxs.x) / 2, maxs.x}) patch.points.push_back({x, row.y, row.z});
    return patch;
}

sceneModel_t World() {
    sceneModel_t world = {.patches = {QuarterPipe(BANK)}};
    for (const bounds_t& wall : Scene_WallsAround(Course_Rooms(), WALL_THICKNESS))
        world.brushes.push_back(Dressed(Scene_Box(wall), FLOOR_SHADER));

    for (const bounds_t& block : {STEP, LANDING, LEDGE})
        world.brushes.push_back(Dressed(Scene_Box(block), TRACK_SHADER));
    for (const bounds_t& slope : {RAMP, SHORE})
        world.brushes.push_back(Dressed(Scene_Ramp(slope, PLANETYPE_X), TRACK_SHADER));

    world.brushes.push_back(Scene_Box(WATER, WATER_SHADER));
    world.brushes.push_back(Scene_Box(DOOR_PORTAL, PORTAL_SHADER));
    return world;
}

mapEntity_t Volume(const char* className, const bounds_t& box, const sceneShader_t& shader, sceneKeys_t keys = {}) {
    return {.className = className, .keys = std::move(keys), .model = {{Scene_Box(box, shader)}}};
}

mapEntity_t Light(vector3_t origin, const char* strength, const char* color) {
    return {"light", origin, {{"light", strength}, {"color", color}}};
}

}  // namespace

std::vector<bounds_t> Course_Rooms() {
    return {HALL, GALLERY_PASSAGE, GALLERY, CLIMB, POOL_HALL, BASIN, DOORWAY, FINISH_ROOM};
}

mapScene_t Course_Scene() {
    return {
        .world = World(),
        .worldKeys = {{"message", "The Course"}, {"music", "music/course.wav"}},
        .entities =
            {
                {"runner_start", RUNNER_START, {{"angle", "0"}}},
                Volume("func_door", DOOR, DOOR_SHADER, {{"angle", "-1"}}),
                Volume("trigger_start", START_LINE, TRIGGER_SHADER),
                Volume("trigger_finish", FINISH_LINE, TRIGGER_SHADER),
                Light({256, 0, 208}, "400", "1 0.95 0.85"),
                Light({112, -512, 96}, "250", "1 0.7 0.5"),
                Light({704, 0, 224}, "300", "1 0.95 0.85"),
                Light({1120, 0, 320}, "500", "0.8 0.9 1"),
                Light({1520, 0, 256}, "400", "0.8 0.9 1"),
                Light({1952, 0, 208}, "400", "0.85 1 0.85"),
            },
    };
}
