/*
 * Checks that a bot in mid-flight over a jump pad recognises the flight from its position alone.
 * The scene has a pad on the floor and a ledge that holds the goal. No physics run: each call to
 * the fixture's Think places the bot by hand, runs one frame of movement choice and returns the
 * result with the input. The test first thinks on the ground, then wipes the move state and thinks
 * again in the air.
 */
#include <gmock/gmock.h>

#include "abi/surface.h"
#include "bot_movement/bot_world.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/move_state.h"
#include "botlib/ai/movement.h"

namespace {

constexpr int BOT_CLIENT = 0;
constexpr int ANY_TRAVEL = -1;
constexpr float FRAME_SECONDS = 0.1f;
constexpr int32_t TRIGGER_CONTENTS = 0x40000000;
constexpr bounds_t PAD = {{96, 96, 0}, {160, 160, 16}};
// Stands on the ledge: its top is at 192, and the origin is 25 above it, as the start is above the
// floor at 0.
constexpr vector3_t HIGH_GOAL = {650, 128, 217};

// A jump pad that throws the bot up onto a ledge.
mapScene_t Launch() {
    mapScene_t scene = Test_RoomScene({{{0, 0, 0}, {768, 256, 384}}});
    scene.world.brushes.push_back(Scene_Box({{512, 0, 0}, {768, 256, 192}}));
    const sceneShader_t trigger = {"textures/trigger", TRIGGER_CONTENTS, SURF_NODRAW | SURF_NONSOLID};
    // The trigger's "target" names the target_position by its "targetname". That point lies 48
    // units past the ledge's edge at 512 and 128 above its top.
    scene.entities = {
        {.className = "trigger_push", .keys = {{"target", "apex"}}, .model = {.brushes = {Scene_Box(PAD, trigger)}}},
        Bot_Entity("target_position", {560, 128, 320}, {{"targetname", "apex"}}),
        Bot_Entity("info_player_start", {40, 128, 25}),
    };
    return scene;
}

struct InTheAir : testing::Test {
    BotWorld world{Launch()};
    int handle = 0;
    bot_goal_t goal = {};

    void SetUp() override {
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        handle = BotCreateMoveState();
        // The area can be looked up only once the world has started; 0 would mean that the goal
        // lies in no area.
        goal = {.goalOrigin = HIGH_GOAL, .goalArea = AAS_PointAreaNum(HIGH_GOAL)};
        ASSERT_NE(goal.goalArea, 0);
    }

    bot_moveresult_t Think(vector3_t origin, vector3_t velocity, bool onGround, bot_input_t& input) {
        // Time moves on first, then the state takes the new position, and only then is a move
        // chosen. The input is reset after it is read, so that nothing carries over into the next
        // call.
        world.Frame(FRAME_SECONDS);
        BotUpdateMoveState(handle, {.origin = origin,
                                    .velocity = velocity,
                                    .viewOffset = {0, 0, 26},
                                    .client = BOT_CLIENT,
                                    .thinkTime = FRAME_SECONDS,
                                    .presenceType = PRESENCETYPE_STAND,
                                    .flags = onGround ? MSF_ONGROUND : 0});
        bot_moveresult_t result = {};
        BotMoveTowardGoal(result, handle, &goal, ANY_TRAVEL);
        input = BotActionGetInput(BOT_CLIENT, FRAME_SECONDS);
        BotActionResetInput(BOT_CLIENT);
        return result;
    }
};

TEST_F(InTheAir, ABotThrownByAJumpPadFindsItsFlightAgain) {
    bot_input_t input;
    bot_moveresult_t result = Think({40, 128, 25}, {}, true, input);
    EXPECT_EQ(result.failure, 0);
    EXPECT_GT(input.moveDir.x, 0) << "towards the pad";

    // Above the pad, on the way up, with a way chosen that is not the flight.
    BotClearMoveState(handle);
    // The point is inside the pad's outline, 104 units above its top, and rising.
    result = Think({140, 128, 120}, {100, 0, 600}, false, input);
    // The mask strips flag bits that may be set beside the type.
    EXPECT_EQ(result.travelType & TRAVELTYPE_MASK, TRAVELTYPE_JUMPPAD);
    const bot_movestate_t& ms = *BotMoveStateFromHandle(handle);
    EXPECT_EQ(BotCurrentReach(ms).Type(), TRAVELTYPE_JUMPPAD);
    EXPECT_TRUE(AAS_AreaHasJumpPad(ms.lastAreaNum));
    EXPECT_GT(input.moveSpeed, 0) << "steered towards the landing";
}

}  // namespace
