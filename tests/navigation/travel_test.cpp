// One small scene for each way of moving, and the travel time that its geometry gives.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "base/geometry.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reachable_area.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/variables.h"
#include "navigation/test_world.h"

namespace {

// A drop of 200 costs 12.5, which with the fixed 70 is cut to 82. A drop of 300 costs 18.75, cut
// to 88 with the 70, and the harmful case adds its 300 after the cut: 388.
constexpr float FALL_TIME_SCALE = 50.0f / 800;  // hundredths of a second per unit fallen, at the default gravity

mapScene_t Room(const bounds_t& room, std::vector<bounds_t> blocks = {}, const sceneShader_t& blockShader = {}) {
    mapScene_t scene = Test_RoomScene({room});
    for (const bounds_t& block : blocks) scene.world.brushes.push_back(Scene_Box(block, blockShader));
    return scene;
}

// A floor that rises by `height` at x = 256.
mapScene_t Step(float height) {
    // The ceiling stays 256 above the upper floor, so headroom is the same for each height.
    return Room({{0, 0, 0}, {512, 256, height + 256}}, {{{256, 0, 0}, {512, 256, height}}});
}

// Rooms of two heights.
mapScene_t TwoRooms() {
    // The floors are level and only the ceilings differ, so that there is a border to walk across
    // without any step.
    return Test_RoomScene({{{0, 0, 0}, {256, 256, 128}}, {{256, 0, 0}, {512, 256, 192}}});
}

// Two floors with a pit of that width between them.
mapScene_t Gap(float width) {
    // The pit starts at x = 320 and is 256 deep. With a width of 128 the far floor starts at 448,
    // and a player's box touches it from x = 433 on, which is where the gap jump may land.
    return Room({{0, 0, -256}, {768, 256, 256}},
                {{{0, 0, -256}, {320, 256, 0}}, {{320 + width, 0, -256}, {768, 256, 0}}});
}

mapEntity_t Trigger(const char* className, const bounds_t& box, sceneKeys_t keys) {
    // The brush has no contents, so a trace for solid passes through it.
    return {.className = className, .keys = std::move(keys), .model = {{Scene_Box(box, {"textures/trigger", 0})}}};
}

mapEntity_t Target(const char* className, const char* name, vector3_t origin) {
    return {.className = className, .origin = origin, .keys = {{"targetname", name}}};
}

// The shelf at 82 lies 14 under the water's surface, and the water jump ends standing on it, at 82
// + 24 = 106. The pillar keeps the water from being one convex space, so it must be divided into
// several areas and there is something to swim between.
mapScene_t Pool() {
    mapScene_t scene =
        Room({{0, 0, 0}, {512, 256, 256}}, {{{384, 0, 0}, {512, 256, 82}}, {{128, 96, 0}, {160, 160, 256}}});
    scene.world.brushes.push_back(Scene_Box({{0, 0, 0}, {512, 256, 96}}, {"textures/water", CONTENTS_WATER}));
    return scene;
}

mapScene_t Ladder() {
    return Room({{0, 0, 0}, {512, 256, 512}}, {{{256, 0, 0}, {512, 256, 256}}},
                {"textures/ladder", CONTENTS_SOLID, SURF_LADDER});
}

// The rooms are closed and 256 units apart, so nothing but the trigger joins them. The destination
// hangs at 40, above the 24 of a standing player, which is why the expected end spans both
// heights.
mapScene_t Teleporter() {
    mapScene_t scene = Test_RoomScene({{{0, 0, 0}, {256, 256, 128}}});
    for (const bounds_t& wall : Scene_WallsAround({{{512, 0, 0}, {768, 256, 128}}}, 16))
        scene.world.brushes.push_back(Scene_Box(wall));
    scene.entities = {Trigger("trigger_teleport", {{96, 96, 0}, {160, 160, 64}}, {{"target", "there"}}),
                      Target("misc_teleporter_dest", "there", {640, 128, 40})};
    return scene;
}

// A trigger that fires a teleporter standing elsewhere.
mapScene_t RelayedTeleporter() {
    mapScene_t scene = Teleporter();
    // Relies on the trigger being entity 0. The chain is now trigger, "relay", target_teleporter,
    // "there".
    scene.entities[0].className = "trigger_multiple";
    scene.entities[0].keys = {{"target", "relay"}};
    scene.entities.push_back({.className = "target_teleporter",
                              .origin = vector3_t{64, 64, 64},
                              .keys = {{"targetname", "relay"}, {"target", "there"}}});
    return scene;
}

// The apex lies 272 units beyond the pad's middle, so the throw also carries forwards, to a shelf
// 128 high.
mapScene_t JumpPad() {
    mapScene_t scene = Room({{0, 0, 0}, {1024, 256, 512}}, {{{640, 0, 0}, {1024, 256, 128}}});
    scene.entities = {Trigger("trigger_push", {{96, 96, 0}, {160, 160, 8}}, {{"target", "apex"}}),
                      Target("target_position", "apex", {400, 128, 300})};
    return scene;
}

// A pad that throws straight up, beside a shelf that one can steer onto.
mapScene_t UpwardPad() {
    mapScene_t scene = Room({{0, 0, 0}, {384, 256, 512}}, {{{192, 0, 0}, {384, 256, 128}}});
    scene.entities = {Trigger("trigger_push", {{96, 96, 0}, {160, 160, 8}}, {{"target", "apex"}}),
                      Target("target_position", "apex", {128, 128, 300})};
    return scene;
}

// The plate is built raised, its top level with the shelf. Its ride of 128 units at 200 a second
// takes 64 hundredths, and the fixed 50 makes the expected 114.
mapScene_t Elevator() {
    mapScene_t scene = Room({{0, 0, 0}, {512, 256, 384}}, {{{320, 0, 0}, {512, 256, 128}}});
    scene.entities = {{.className = "func_plat",
                       .keys = {{"height", "128"}},
                       .model = {{Scene_Box({{192, 64, 0}, {320, 192, 128}})}}}};
    return scene;
}

// The pit runs from 320 to 512. The plate's top is level with both floors, and it swings 96 each
// way along x: its far side gets to 416 + 96 = 512, just the far edge, and its near side to 256,
// past the near edge.
mapScene_t BobbingMover() {
    mapScene_t scene = Gap(192);
    scene.entities = {{.className = "func_bobbing",
                       .keys = {{"spawnflags", "1"}, {"height", "96"}},
                       .model = {{Scene_Box({{352, 96, -16}, {416, 160, 0}})}}}};
    return scene;
}

// A shelf that only a weapon reaches, with a prize on it.
mapScene_t Shelf(float height) {
    mapScene_t scene = Room({{0, 0, 0}, {512, 256, 384}}, {{{256, 0, 0}, {512, 256, height}}});
    scene.entities = {{.className = "weapon_rocketlauncher", .origin = vector3_t{384, 128, height + 20}}};
    return scene;
}

// One row of the table. The scene is a function, so it is built only when its own test runs, and
// the time is a function of the link found, because some times depend on the distance between its
// ends.
struct travelCase_t {
    const char* name;
    std::function<mapScene_t()> scene;
    travelType_t type;
    bounds_t end;  // where the movement must end
    std::function<int(const aas_reach_link_t&)> time;
    bool endsInDestination = true;  // a hook ends in the wall, above where one lands
};

// Ends are origins of the player's box, which reaches 15 to each side and 24 down. So a player on
// a floor at 0 has z = 24, one on a block of 160 has z = 184, and a block that starts at x = 256
// is stood on from x = 241.
const travelCase_t CASES[] = {
    {"walk", TwoRooms, TRAVELTYPE_WALK, {{272, 0, 24}, {280, 256, 25}}, [](auto&) { return 1; }},
    {"step up", [] { return Step(16); }, TRAVELTYPE_WALK, {{240, 0, 39}, {250, 256, 41}}, [](auto&) { return 0; }},
    {"step down", [] { return Step(10); }, TRAVELTYPE_WALK, {{230, 0, 23}, {240, 256, 25}}, [](auto&) { return 1; }},
    {"barrier jump",
     [] { return Step(25); },
     TRAVELTYPE_BARRIERJUMP,
     {{240, 0, 48}, {250, 256, 50}},
     [](auto&) { return 100; }},
    {"ledge drop",
     [] { return Step(200); },
     TRAVELTYPE_WALKOFFLEDGE,
     {{230, 0, 23}, {240, 256, 25}},
     [](auto&) { return static_cast<int>(200 * FALL_TIME_SCALE + 70); }},
    {"harmful drop",
     [] { return Step(300); },
     TRAVELTYPE_WALKOFFLEDGE,
     {{230, 0, 23}, {240, 256, 25}},
     [](auto&) { return static_cast<int>(300 * FALL_TIME_SCALE + 70) + 300; }},
    {"gap jump",
     [] { return Gap(128); },
     TRAVELTYPE_JUMP,
     {{430, 0, 23}, {440, 256, 25}},
     [](const aas_reach_link_t& reach) {
         // Cut to a whole number only after the sum: a distance of 161 gives 120.75 + 300, so 420.
         return static_cast<int>(Vec3_Distance(reach.start, reach.end) * 240 / 320 + 300);
     }},
    {"swim", Pool, TRAVELTYPE_SWIM, {{0, 0, 24}, {369, 256, 96}}, [](auto&) { return 1; }},
    {"water jump", Pool, TRAVELTYPE_WATERJUMP, {{383, 0, 105}, {385, 256, 107}}, [](auto&) { return 400; }},
    {"ladder", Ladder, TRAVELTYPE_LADDER, {{241, 0, 281}, {300, 256, 340}}, [](auto&) { return 10; }},
    {"teleporter", Teleporter, TRAVELTYPE_TELEPORT, {{639, 127, 24}, {641, 129, 40}}, [](auto&) { return 50; }},
    {"relayed teleporter",
     RelayedTeleporter,
     TRAVELTYPE_TELEPORT,
     {{639, 127, 24}, {641, 129, 40}},
     [](auto&) { return 50; }},
    {"jump pad", JumpPad, TRAVELTYPE_JUMPPAD, {{625, 0, 151}, {1009, 256, 160}}, [](auto&) { return 250; }},
    {"steered jump pad", UpwardPad, TRAVELTYPE_JUMPPAD, {{177, 0, 151}, {369, 256, 153}}, [](auto&) { return 300; }},
    {"elevator",
     Elevator,
     TRAVELTYPE_ELEVATOR,
     {{305, 0, 150}, {512, 256, 216}},
     [](auto&) { return 100 * 128 / 200 + 50; }},
    {"bobbing mover", BobbingMover, TRAVELTYPE_FUNCBOB, {{497, 0, 24}, {768, 256, 26}}, [](auto&) { return 300; }},
    {"grappling hook",
     [] { return Shelf(48); },
     TRAVELTYPE_GRAPPLEHOOK,
     {{511, 0, 150}, {512, 256, 300}},
     [](const aas_reach_link_t& reach) { return static_cast<int>(Vec3_Distance(reach.start, reach.end) / 4 + 500); },
     false},
    {"rocket jump",
     [] { return Shelf(160); },
     TRAVELTYPE_ROCKETJUMP,
     {{241, 0, 183}, {497, 256, 185}},
     [](auto&) { return 500; }},
};

// GoogleTest finds this by the argument's namespace and prints the name instead of the raw bytes
// of the row.
void PrintTo(const travelCase_t& travel, std::ostream* out) {
    *out << travel.name;
}

class Travel : public testing::TestWithParam<travelCase_t> {};

// Deliberate, see docs/choices.md: no ground friction in a jump's first frame; teleporters end where the fall does.
TEST_P(Travel, TakesTheTimeThatTheSceneGives) {
    const travelCase_t& travel = GetParam();
    TestWorld world{travel.scene()};
    // Must come before the start, whose frames work out the reachabilities; the grappling hook row
    // depends on it.
    BotLibVarAssign("grapplereach", "1");
    ASSERT_TRUE(world.StartLibrary()) << Test_TakeOutput();

    std::vector<const aas_reach_link_t*> found;
    for (const aas_reach_link_t& reach : aas.reaches) {
        // The type alone is not enough, since a scene can have such links in both directions; the
        // box keeps those that end on the wanted side.
        if (reach.Type() == travel.type && Bounds_ContainsPoint(travel.end, reach.end)) found.push_back(&reach);
    }
    // Without this the loop below would pass with nothing to check.
    ASSERT_FALSE(found.empty()) << Test_TakeOutput();
    for (const aas_reach_link_t* reach : found) {
        EXPECT_EQ(reach->travelTime, travel.time(*reach)) << reach->end.x << ' ' << reach->end.y << ' ' << reach->end.z;
        if (travel.endsInDestination) {
            // One unit up, so that the point is inside the area and not on the plane of its floor.
            EXPECT_EQ(AAS_PointAreaNum({reach->end.x, reach->end.y, reach->end.z + 1}), reach->area);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Travel, testing::ValuesIn(CASES), [](const auto& test) {
    std::string name = test.param.name;
    // Test names may not contain blanks: "step up" becomes "stepup". Names must still differ after
    // that.
    std::erase(name, ' ');
    return name;
});

TEST(TravelPlaces, AJumpPadIsFoundForTheBoxesItThrowsThrough) {
    constexpr bounds_t ITEM = {{-15, -15, -15}, {15, 15, 15}};
    TestWorld world{JumpPad()};
    ASSERT_TRUE(world.StartLibrary());
    const auto flight = std::ranges::find(aas.reaches, TRAVELTYPE_JUMPPAD, &aas_reach_link_t::Type);
    ASSERT_NE(flight, aas.reaches.end());

    EXPECT_TRUE(AAS_AreaHasJumpPad(AAS_JumpPadAreaForBox(flight->end, ITEM)));
    // This box spans 25 to 55 on each axis, clear of the pad at 96 and of the flight along y =
    // 128, so the answer is 0, no area.
    EXPECT_EQ(AAS_JumpPadAreaForBox({40, 40, 40}, ITEM), 0);
}

// The face is at x = 256 and ends at z = 256. At x = 239 the box stops 2 units short of it, which
// counts as touching; at 200 it is 41 short; at z = 300 its feet, at 276, are above the top.
TEST(TravelPlaces, ALadderIsTouchedOnlyAtItsFace) {
    TestWorld world{Ladder()};
    ASSERT_TRUE(world.StartLibrary());
    EXPECT_TRUE(AAS_TouchesLadder({239, 128, 100}));
    EXPECT_FALSE(AAS_TouchesLadder({200, 128, 100}));
    EXPECT_FALSE(AAS_TouchesLadder({239, 128, 300}));
}

}  // namespace
