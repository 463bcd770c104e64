// The sample's movement on the sample's maps, without their movers.
#include "shared/movement.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "collision/collision.h"
#include "course/course.h"
#include "map_writer/map_writer.h"
#include "mill/mill.h"
#include "shared/rules.h"
#include "support/test_core.h"

// The movement code reaches the world through this function and the next. The sweep tests the
// world model alone, so the last argument goes unused, and entityNum is ENTITY_WORLD even when
// nothing was hit.
trace_t Move_Trace(vector3_t start, vector3_t end, int32_t) {
    trace_t trace = CM_BoxTrace(start, end, RUNNER_BOX, WORLD_MODEL_HANDLE, MASK_BLOCKS_PLAYER, false);
    trace.entityNum = ENTITY_WORLD;
    return trace;
}

int32_t Move_Contents(vector3_t point, int32_t) {
    return CM_PointContents(point, WORLD_MODEL_HANDLE);
}

namespace {

class Movement : public testing::Test {
protected:
    explicit Movement(const mapScene_t& scene = Course_Scene()) {
        core.AddFile("map.bsp", MapWriter_Write(scene));
        CM_LoadMap("map.bsp", false);
    }
    ~Movement() override { CM_ClearMap(); }

    // Move_Run covers the time from the runner's last command to this one, so one call moves the
    // runner on by msec milliseconds. The loops below end because commandTime advances with each
    // call.
    void Hold(usercmd_t command, int msec) {
        command.serverTime = runner.commandTime + msec;
        Move_Run(runner, command);
    }

    TestCore core;
    playerState_t runner = {
        .origin = {64, 0, 25}, .gravity = RUNNER_GRAVITY, .speed = RUNNER_SPEED, .groundEntityNum = ENTITY_NONE};
};

TEST_F(Movement, ForwardReachesTheEndAtAnyFrameRate) {
    const playerState_t start = runner;
    for (const int msec : {1, 8, 33, 100}) {
        runner = start;
        std::set<int32_t> events;
        while (runner.commandTime < 10000) {
            Hold({.forwardmove = FULL_MOVE}, msec);
            // The array has a fixed size, so a later event may replace an earlier one; gathering
            // after every command keeps them from being missed.
            events.insert(std::begin(runner.events), std::end(runner.events));
        }
        // The wall is at x 2208, and the runner's box reaches 15 units ahead of its origin.
        EXPECT_NEAR(runner.origin.x, 2208 - 15, 0.2) << msec;
        EXPECT_TRUE(events.contains(EVENT_SPLASH) && events.contains(EVENT_FOOTSTEP)) << msec;
    }
}

TEST_F(Movement, HeldJumpRisesOnceToItsHeight) {
    Hold({}, 500);
    const float floor = runner.origin.z;
    float highest = floor;
    for (int frame = 0; frame < 200; ++frame) {
        Hold({.upmove = FULL_MOVE}, 8);
        highest = std::max(highest, runner.origin.z);
    }
    // A body thrown up at speed v under gravity g rises v * v / (2 * g); here v is 270. The
    // tolerance leaves room for moving in steps of 8 milliseconds.
    EXPECT_NEAR(highest - floor, 270.0 * 270 / (2 * RUNNER_GRAVITY), 2);
    // One jump accounts for both events; another while the key is held would add to them.
    EXPECT_EQ(runner.eventSequence, 2);
    EXPECT_NEAR(runner.origin.z, floor, 0.1);
}

TEST_F(Movement, WanderingNeverEndsInAWall) {
    // Seeded by default, so every run draws the same numbers and a failure can be repeated.
    std::mt19937 random;
    for (const bounds_t& room : Course_Rooms()) {
        runner.origin = {room.mins.x + 16, (room.mins.y + room.maxs.y) / 2, room.maxs.z - 40};
        for (int i = 0; i < 300; ++i) {
            const auto angle = [&random] { return static_cast<int32_t>(random()); };
            Hold({.angles = {angle(), angle()}, .forwardmove = FULL_MOVE, .upmove = static_cast<int8_t>(random())},
                 400);
            ASSERT_FALSE(Move_Trace(runner.origin, runner.origin, 0).startsolid) << i;
            // A box can be free of solid and yet outside the map, where leafs have no cluster.
            ASSERT_NE(CM_LeafCluster(CM_PointLeafnum(runner.origin)), NO_CLUSTER) << i;
        }
    }
}

class OnTheMill : public Movement {
protected:
    OnTheMill() : Movement(Mill_Scene()) {}
};

// Pushing forward at the ladder climbs it, whether the runner looks level or up; a swimmer that swims up at the bank
// steps out onto it. Both come to stand on the floor above, clear of its edge.
TEST_F(OnTheMill, ForwardClimbsTheLadderAndOutOfTheWater) {
    constexpr int32_t LOOK_UP = -FULL_TURN / 8;
    constexpr int32_t BACK = FULL_TURN / 2;
    struct climb_t {
        const char* name;
        vector3_t start;
        usercmd_t command;
        float floor;
        float edge;  // in x
        float way;   // 1 along +x, -1 along -x
    } const climbs[] = {
        {"ladder, looking level", {560, 0, 25}, {.forwardmove = FULL_MOVE}, 160, 640, 1},
        {"ladder, looking up", {560, 0, 25}, {.angles = {LOOK_UP}, .forwardmove = FULL_MOVE}, 160, 640, 1},
        {"water", {1620, 0, -100}, {.angles = {0, BACK}, .forwardmove = FULL_MOVE, .upmove = FULL_MOVE}, 0, 1568, -1},
    };
    for (const climb_t& climb : climbs) {
        for (const int msec : {1, 8, 33, 100}) {
            runner = {.origin = climb.start,
                      .gravity = RUNNER_GRAVITY,
                      .speed = RUNNER_SPEED,
                      .groundEntityNum = ENTITY_NONE};
            // On the ground, and past the edge by more than half the box's width. With 15 for
            // that, the ladder needs x above 655; at the water, where way is -1, x must be below
            // 1553.
            const auto isUp = [&] {
                return runner.groundEntityNum != ENTITY_NONE &&
                       (runner.origin.x - climb.edge) * climb.way > RUNNER_BOX.maxs.x;
            };
            while (runner.commandTime < 3000 && !isUp()) Hold(climb.command, msec);
            EXPECT_NEAR(runner.origin.z, climb.floor - RUNNER_BOX.mins.z, 0.2) << climb.name << ", " << msec;
            // The loop also ends at 3000 milliseconds, so this tells a finished climb from one
            // that ran out of time.
            EXPECT_TRUE(isUp()) << climb.name << ", " << msec;
        }
    }
}

}  // namespace
