/*
 * Drives the bot's movement through single frames in small built worlds and checks the input that
 * comes out. In each frame a body is handed to the move state, then a goal or a direction is
 * given, and the client's input is read and compared. The travel type tests rewrite one entry of
 * the global route data in place, while the step tests leave the world as built. Input gathers per
 * client, so it has to be reset between frames or one frame's actions would show up in the next.
 */
#include <gmock/gmock.h>

#include "bot_movement/bot_world.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/goals.h"
#include "botlib/ai/move_state.h"
#include "botlib/ai/movement.h"

using testing::HasSubstr;

namespace {

constexpr int BOT_CLIENT = 0;
constexpr int ANY_TRAVEL = -1;
constexpr float FRAME_SECONDS = 0.1f;
constexpr vector3_t BOT_ORIGIN = {40, 40, 25};
constexpr vector3_t GOAL_ORIGIN = {480, 40, 25};
// Belongs to no entity in the world, so the rows that ride a mover have to cope without one and
// say so in the output.
constexpr int MOVER_MODEL = 5;

// A standing body on the ground. The view matters to the rocket jump rows, which fire only once
// the bot already looks down.
bot_initmove_t Body(vector3_t origin, vector3_t viewAngles = {}) {
    return {.origin = origin,
            .viewOffset = {0, 0, 26},
            .client = BOT_CLIENT,
            .thinkTime = FRAME_SECONDS,
            .presenceType = PRESENCETYPE_STAND,
            .viewAngles = viewAngles,
            .flags = MSF_ONGROUND};
}

// The first step of the bot's way is given each travel type in turn, and one frame shows what it does.
struct TravelTypes : testing::Test {
    BotWorld world{Test_MazeScene(2, 1)};
    int handle = 0;
    int firstStep = 0;

    // Asks the router for the step it would take first, with nothing avoided and any way of travel
    // allowed. The test then alters that very step, so the bot must later choose the same one.
    void SetUp() override {
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        handle = BotCreateMoveState();
        const avoidReach_t none;
        firstStep = BotGetReachabilityToGoal({BOT_ORIGIN,
                                              AAS_PointAreaNum(BOT_ORIGIN),
                                              0,
                                              0,
                                              none,
                                              {.goalArea = AAS_PointAreaNum(GOAL_ORIGIN)},
                                              ANY_TRAVEL,
                                              {}},
                                             nullptr);
        // Zero means that no way was found, and the number is used as an index into the
        // reachabilities.
        ASSERT_NE(firstStep, 0);
    }
};

TEST_F(TravelTypes, EachTypeMovesItsWay) {
    // A row gives what is written into the step and the view the bot starts with, then what one
    // frame must yield. The bot stands at x 40, so a start at 200 is 160 units off and shows the
    // approach, while one at 45 is 5 units off and shows the act itself: the barrier jump runs at
    // 360 in the first case and jumps with speed 0 in the second.
    const struct {
        int type;
        vector3_t start;
        vector3_t end;
        // Pitch decides between the two rocket jumps started from x 42: at 90 the bot jumps and
        // fires at speed 400, at 80 it only creeps on at speed 10 while its view turns.
        vector3_t view;
        int bits;
        float speed;
        int flags;
        int weapon;
    } CASES[] = {
        {TRAVELTYPE_WALK, {200, 40, 25}, {260, 40, 25}, {}, 0, 400, 0, 0},
        {TRAVELTYPE_CROUCH, {50, 40, 25}, {200, 40, 25}, {}, BOTACT_CROUCH, 400, 0, 0},
        {TRAVELTYPE_BARRIERJUMP, {200, 40, 25}, {220, 40, 45}, {}, 0, 360, 0, 0},
        {TRAVELTYPE_BARRIERJUMP, {45, 40, 25}, {65, 40, 45}, {}, BOTACT_JUMP, 0, 0, 0},
        {TRAVELTYPE_JUMP, {45, 40, 25}, {200, 40, 25}, {}, BOTACT_JUMP, 400, 0, 0},
        {TRAVELTYPE_LADDER, {45, 40, 25}, {}, {}, BOTACT_MOVEFORWARD, 0, MRF_MOVEVIEW, 0},
        {TRAVELTYPE_WALKOFFLEDGE, {200, 40, 25}, {240, 40, -40}, {}, 0, 400, 0, 0},
        {TRAVELTYPE_SWIM, {200, 40, 25}, {240, 40, 25}, {}, 0, 400, MRF_SWIMVIEW, 0},
        {TRAVELTYPE_WATERJUMP, {200, 40, 25}, {240, 40, 60}, {}, BOTACT_MOVEFORWARD, 0, MRF_MOVEVIEW, 0},
        {TRAVELTYPE_TELEPORT, {60, 40, 25}, {}, {}, 0, 200, 0, 0},
        {TRAVELTYPE_ELEVATOR, {200, 40, 25}, {200, 40, 100}, {}, 0, 360, MRF_WAITING, 0},
        {TRAVELTYPE_ROCKETJUMP, {200, 40, 25}, {200, 40, 100}, {}, 0, 400, MRF_VIEWSET | MRF_WEAPONSET, 5},
        {TRAVELTYPE_ROCKETJUMP,
         {42, 40, 25},
         {200, 40, 100},
         {90, 0, 0},
         BOTACT_JUMP | BOTACT_ATTACK,
         400,
         MRF_VIEWSET | MRF_WEAPONSET,
         5},
        {TRAVELTYPE_ROCKETJUMP, {42, 40, 25}, {200, 40, 100}, {80, 0, 0}, 0, 10, MRF_VIEWSET | MRF_WEAPONSET, 5},
        {TRAVELTYPE_BFGJUMP, {200, 40, 25}, {200, 40, 100}, {}, 0, 400, MRF_VIEWSET | MRF_WEAPONSET, 9},
        {TRAVELTYPE_GRAPPLEHOOK, {200, 40, 25}, {200, 40, 120}, {}, 0, 400, MRF_MOVEVIEW | MRF_WEAPONSET, 10},
        {TRAVELTYPE_JUMPPAD, {200, 40, 25}, {}, {}, 0, 400, 0, 0},
        // No map entity names a mover of that model, so without an entity its centre is the origin, which the bot
        // makes for; the model's bounds are not asked for.
        {TRAVELTYPE_FUNCBOB, {200, 40, 25}, {}, {}, 0, 6 * Vec3_Length({40, 40, 0}), 0, 0},
    };
    // A reference into the shared route data, so each write below changes what the movement code
    // reads. The copy supplies the end point for rows without one and puts the step back
    // afterwards.
    aas_reach_link_t& reach = aas.reaches[firstStep];
    const aas_reach_link_t original = reach;
    for (const auto& c : CASES) {
        // Travel types recur in the table, so the start is added to tell an approach from a jump
        // in a failure message.
        const std::string name = std::to_string(c.type) + " from " + std::to_string(c.start.x);
        reach = original;
        reach.travelType = c.type;
        reach.start = c.start;
        // An end of all zeros stands for the end the router's step already had.
        reach.end = c.end == vector3_t{} ? original.end : c.end;
        // The mover types read their model number from this field.
        reach.faceNumber = MOVER_MODEL;
        reach.travelTime = 0;  // so that it stays the best way
        // Forgets the step taken for the row before, so that the bot chooses afresh. The new body
        // has to follow the clear, not precede it.
        BotClearMoveState(handle);
        BotActionResetInput(BOT_CLIENT);  // no jump is held back
        world.Frame(FRAME_SECONDS);
        BotUpdateMoveState(handle, Body(BOT_ORIGIN, c.view));

        bot_moveresult_t result = {};
        const bot_goal_t goal = {.goalOrigin = GOAL_ORIGIN, .goalArea = AAS_PointAreaNum(GOAL_ORIGIN)};
        BotMoveTowardGoal(result, handle, &goal, ANY_TRAVEL);
        const bot_input_t input = BotActionGetInput(BOT_CLIENT, FRAME_SECONDS);
        BotActionResetInput(BOT_CLIENT);
        // Had the bot picked another step, the checks below would describe a step this row never
        // wrote, so the test stops here.
        ASSERT_EQ(BotMoveStateFromHandle(handle)->lastReachNum, firstStep) << name;

        EXPECT_EQ(result.travelType, c.type) << name;
        EXPECT_EQ(result.failure, 0) << name;
        // The mark of a jump in the frame before is no act of this travel type and is left out of
        // the comparison.
        EXPECT_EQ(input.actionBits & ~BOTACT_JUMPEDLASTFRAME, c.bits) << name;
        EXPECT_NEAR(input.moveSpeed, c.speed, 0.01f) << name;
        EXPECT_EQ(result.flags, c.flags) << name;
        EXPECT_EQ(result.weapon, c.weapon) << name;
        // The asked pitch is 90 whatever view the row began with, be it 0, 80 or 90. The grapple
        // row sets a weapon but not this flag, so its input is not checked here.
        if (c.flags & MRF_VIEWSET) {
            EXPECT_EQ(input.viewAngles.x, 90) << name << ": looking down";
            EXPECT_EQ(input.weaponNum, c.weapon) << name;
        }
        if (c.type == TRAVELTYPE_ELEVATOR) {
            EXPECT_EQ(result.type, MRT_WAITMOVER) << "its platform is not down";
        }
    }
    EXPECT_THAT(Test_TakeOutput(),
                AllOf(HasSubstr("no entity with model 5"), HasSubstr("BotFuncBobStartEnd: no entity with model 5")));
    reach = original;
}

// A room with its floor at height 0, which rises by 20 from x 256 onwards.
mapScene_t StepUp() {
    mapScene_t scene = Test_RoomScene({{{0, 0, 0}, {512, 256, 128}}});
    scene.world.brushes.push_back(Scene_Box({{256, 0, 0}, {512, 256, 20}}));
    return scene;
}

struct Steps : testing::Test {
    BotWorld world{StepUp()};
    int handle = 0;

    void SetUp() override {
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        handle = BotCreateMoveState();
    }
};

TEST_F(Steps, AStepTooHighToWalkIsJumpedOnto) {
    // 20 units short of the rise, near enough for the jump.
    BotUpdateMoveState(handle, Body({236, 128, 25}));
    EXPECT_TRUE(BotMoveAlongDirection(handle, {1, 0, 0}, 400, 0));
    const bot_input_t input = BotActionGetInput(BOT_CLIENT, FRAME_SECONDS);
    BotActionResetInput(BOT_CLIENT);
    // Compared without a mask, since no jump came before this frame.
    EXPECT_EQ(input.actionBits, BOTACT_JUMP);
    EXPECT_EQ(input.moveDir, (vector3_t{1, 0, 0}));
    EXPECT_TRUE(BotMoveStateFromHandle(handle)->moveFlags & MSF_BARRIERJUMP);

    // Far from the step the bot walks on.
    BotUpdateMoveState(handle, Body({100, 128, 25}));
    // Now 156 units from the rise, so the same call walks.
    EXPECT_TRUE(BotMoveAlongDirection(handle, {1, 0, 0}, 400, 0));
    // The one bit left is what the reset made of the jump in the frame before; a new jump would
    // add BOTACT_JUMP.
    EXPECT_EQ(BotActionGetInput(BOT_CLIENT, FRAME_SECONDS).actionBits, BOTACT_JUMPEDLASTFRAME);
    EXPECT_FALSE(BotMoveStateFromHandle(handle)->moveFlags & MSF_BARRIERJUMP);
}

}  // namespace
