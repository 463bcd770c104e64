/*
 * Drives a bot through small scenes and checks the moves that the library chooses. In each frame
 * Think passes the body's state to the library and returns the input, and Simulate turns that
 * input into the body's next position, which feeds the next Think. RunTo and the course test
 * repeat this loop until the bot touches its goal, a move fails or the frames run out. Other tests
 * call the movement functions directly to check failures, limits and avoided ways.
 */
#include <gmock/gmock.h>

#include "bot_movement/bot_world.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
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
constexpr int BOT_ENTITY = 0;
constexpr int ANY_TRAVEL = -1;
constexpr float FRAME_SECONDS = 0.1f;
constexpr vector3_t EYE = {0, 0, 26};

// The library's own prediction stands in for the game's physics: a frame of the bot's input moves it.
struct bot_body_t {
    vector3_t origin;
    vector3_t velocity = {};
    vector3_t viewAngles = {};
    bool onGround = true;
    int presenceType = PRESENCETYPE_STAND;
};

bot_initmove_t InitMove(const bot_body_t& body) {
    return {.origin = body.origin,
            .velocity = body.velocity,
            .viewOffset = EYE,
            .entityNum = BOT_ENTITY,
            .client = BOT_CLIENT,
            .thinkTime = FRAME_SECONDS,
            .presenceType = body.presenceType,
            .viewAngles = body.viewAngles,
            .flags = body.onGround ? MSF_ONGROUND : 0};
}

// Moves the body by one frame. It returns nothing because ASSERT_TRUE needs a void function; a
// failed assertion leaves only this function, not the test that called it.
void Simulate(bot_body_t& body, const bot_input_t& input) {
    constexpr float JUMP_COMMAND = 400;
    constexpr float CROUCH_COMMAND = -400;
    vector3_t command = input.moveDir * input.moveSpeed;
    // The vertical command is replaced, whatever the move direction held. A jump wins over a
    // crouch when both are pressed.
    command.z = input.actionBits & (BOTACT_JUMP | BOTACT_DELAYEDJUMP) ? JUMP_COMMAND
                : input.actionBits & BOTACT_CROUCH                    ? CROUCH_COMMAND
                                                                      : 0;
    // A crouching player stands up where there is room.
    const bool crouches = input.actionBits & BOTACT_CROUCH;
    // A trace from a point to itself only asks whether the standing box fits there. In a low
    // tunnel it does not, so the body stays crouched even in a frame without the crouch bit.
    const bool roomToStand = !AAS_TraceBoundingBox(body.origin, body.origin, PRESENCETYPE_STAND, BOT_ENTITY).startSolid;
    body.presenceType = crouches || !roomToStand ? PRESENCETYPE_CROUCH : PRESENCETYPE_STAND;
    // One command frame and one frame in all: the prediction covers a single step of 0.1 seconds.
    const moveRequest_t request = {.passEntity = BOT_ENTITY,
                                   .origin = body.origin,
                                   .presenceType = body.presenceType,
                                   .onGround = body.onGround,
                                   .velocity = body.velocity,
                                   .command = command,
                                   .commandFrames = 1,
                                   .maxFrames = 1,
                                   .frameTime = FRAME_SECONDS};
    const std::optional<aas_move_prediction_t> move = AAS_PredictClientMotion(request);
    ASSERT_TRUE(move);
    body.origin = move->endPosition;
    body.velocity = move->velocity;
    // Tested at the new origin and with the new presence type, since the next InitMove reports it
    // to the library.
    body.onGround = AAS_OnWalkableGround(body.origin, body.presenceType, BOT_ENTITY);
    // In a frame without action bits the body keeps its earlier view angles.
    if (input.actionBits) body.viewAngles = input.viewAngles;
}

bot_goal_t GoalAt(vector3_t origin) {
    // Needs a started world for the area lookup, so it is called inside tests and not for
    // constants.
    return {.goalOrigin = origin, .goalArea = AAS_PointAreaNum(origin), .box = {{-8, -8, -8}, {8, 8, 8}}};
}

struct Movement : testing::Test {
    // Takes the scene as an argument so that the course tests can start in their own.
    explicit Movement(const mapScene_t& scene = Test_MazeScene(3, 1)) : world{scene} {}

    BotWorld world;
    int handle = 0;

    void SetUp() override {
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        handle = BotCreateMoveState();
        ASSERT_NE(handle, 0);
    }

    // One frame of thinking; the input is read and reset as the game module does it.
    bot_input_t Think(const bot_body_t& body, const bot_goal_t& goal, bot_moveresult_t& result,
                      int travelFlags = ANY_TRAVEL) {
        // The clock advances before the state is updated, and the state before a move is chosen
        // from it. The reset at the end keeps this frame's actions out of the next input.
        world.Frame(FRAME_SECONDS);
        BotUpdateMoveState(handle, InitMove(body));
        BotMoveTowardGoal(result, handle, &goal, travelFlags);
        const bot_input_t input = BotActionGetInput(BOT_CLIENT, FRAME_SECONDS);
        BotActionResetInput(BOT_CLIENT);
        return input;
    }

    // Frames until the bot touches the goal; -1 when it does not within the limit.
    int RunTo(bot_body_t& body, const bot_goal_t& goal, int limit) {
        for (int frame = 0; frame < limit; ++frame) {
            // Tested before thinking, so a body that starts on its goal takes 0 frames. Arriving
            // in the very last move still gives -1, as no test follows it.
            if (BotIsTouchingGoal(body.origin, goal)) return frame;
            bot_moveresult_t result = {};
            const bot_input_t input = Think(body, goal, result);
            if (result.failure) return -1;
            Simulate(body, input);
        }
        return -1;
    }
};

TEST_F(Movement, ABotWalksThroughTheRoomsToItsGoal) {
    bot_body_t body = {.origin = {40, 40, 25}};
    const bot_goal_t goal = GoalAt({800, 200, 25});
    const int frames = RunTo(body, goal, 200);
    // The straight line is about 777 units and a frame covers 32, which makes some 24 frames. The
    // bounds leave room for detours but not for a bot that gets stuck.
    EXPECT_GT(frames, 20) << "over 700 units at 320 a second";
    EXPECT_LT(frames, 80);
}

TEST_F(Movement, AGoalInTheBotsAreaIsApproachedDirectly) {
    bot_body_t body = {.origin = {40, 40, 25}};
    bot_moveresult_t result = {};
    const bot_goal_t near = GoalAt({60, 40, 25});
    bot_input_t input = Think(body, near, result);
    EXPECT_EQ(result.travelType, TRAVELTYPE_WALK);
    // 20 units away, so 4 * 20 = 80. At 1 unit, below, the speed is 0 rather than 4.
    EXPECT_EQ(input.moveSpeed, 80) << "four times the distance";
    EXPECT_EQ(input.moveDir, (vector3_t{1, 0, 0}));

    input = Think(body, GoalAt({40, 41, 25}), result);
    EXPECT_EQ(input.moveSpeed, 0) << "close enough";
    // No reachability was used, because start and goal share an area.
    EXPECT_EQ(BotMoveStateFromHandle(handle)->lastReachNum, 0);
}

TEST_F(Movement, FailuresSayWhy) {
    bot_moveresult_t result = {.weapon = 7};
    BotMoveTowardGoal(result, handle, nullptr, ANY_TRAVEL);
    EXPECT_EQ(result.failure, 1);
    EXPECT_EQ(result.weapon, 7) << "left as the caller had it";

    // Far outside the rooms, where there is no area to start from.
    bot_body_t body = {.origin = {-500, -500, -500}};
    Think(body, GoalAt({800, 200, 25}), result);
    EXPECT_EQ(result.type, MRT_NOAREA);
    EXPECT_EQ(result.blocked, 1);

    body.origin = {40, 40, 25};
    // Only crouching is allowed here, so the walk between the rooms is ruled out.
    Think(body, GoalAt({800, 200, 25}), result, TRAVELFLAG_CROUCH);
    EXPECT_EQ(result.failure, 1) << "no way with these travel flags";
}

TEST_F(Movement, HandlesSpotsAndAvoidedReachabilities) {
    // SetUp holds one of the 64 states, so 63 more fill the table and the next request gets 0.
    for (int i = 1; i < 64; ++i) EXPECT_NE(BotCreateMoveState(), 0);
    EXPECT_EQ(BotCreateMoveState(), 0);
    for (const int bad : {0, 65}) {
        BotDestroyMoveState(bad);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("move state handle " + std::to_string(bad) + " out of range"));
    }
    BotDestroyMoveState(2);
    BotClearMoveState(2);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("invalid move state 2"));

    // The list holds 32 spots; the 33rd is dropped. AVOIDSPOT_FORGET_ALL then empties it instead
    // of adding a spot.
    for (int i = 0; i < 33; ++i) BotAddAvoidSpot(handle, {}, 10, AVOIDSPOT_ALWAYS);
    EXPECT_EQ(BotMoveStateFromHandle(handle)->numAvoidSpots, 32);
    BotAddAvoidSpot(handle, {}, 0, AVOIDSPOT_FORGET_ALL);
    EXPECT_EQ(BotMoveStateFromHandle(handle)->numAvoidSpots, 0);

    // A reachability chosen five times in a row is left alone until its time passes or it is given another try.
    const vector3_t origin = {40, 40, 25};
    const bot_goal_t goal = GoalAt({800, 200, 25});
    bot_movestate_t& ms = *BotMoveStateFromHandle(handle);
    // The state is captured by reference, so each call sees the avoid list as it is at that
    // moment.
    const auto choose = [&] {
        return BotGetReachabilityToGoal(
            {origin, AAS_PointAreaNum(origin), 0, 0, ms.avoidReach, goal, ANY_TRAVEL, ms.Spots()}, nullptr);
    };
    const int best = choose();
    ASSERT_NE(best, 0);
    // Each round chooses before it adds a try, so the choices see 0 to 4 tries and all give the
    // same way. The fifth try is counted after the last of them, and the next choice has to
    // differ.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(choose(), best) << i;
        BotAddToAvoidReach(ms, best, 6);
    }
    EXPECT_NE(choose(), best);
    BotExpireAvoidReach(handle);
    // One try is taken back, from 5 to 4, which is under the limit again. No frame has run, so the
    // 6 seconds have not passed by themselves.
    EXPECT_EQ(ms.avoidReach.tries, 4);
    EXPECT_EQ(choose(), best);

    BotClearAvoidReach(handle);
    // The tries were cleared just before, so only this spot, laid over the start of the best way,
    // can turn the choice away from it. The flag reports that as the reason.
    BotAddAvoidSpot(handle, AAS_GetReachability(best).start, 64, AVOIDSPOT_ALWAYS);
    int flags = 0;
    EXPECT_NE(BotGetReachabilityToGoal(
                  {origin, AAS_PointAreaNum(origin), 0, 0, ms.avoidReach, goal, ANY_TRAVEL, ms.Spots()}, &flags),
              best);
    EXPECT_EQ(flags, MRF_AVOIDSPOTBLOCKED);
}

TEST_F(Movement, AlongADirection) {
    bot_movestate_t& ms = *BotMoveStateFromHandle(handle);
    BotUpdateMoveState(handle, InitMove({.origin = {20, 40, 25}}));
    EXPECT_TRUE(BotMoveAlongDirection(handle, {1, 0, 0}, 300, 0));
    EXPECT_EQ(BotActionGetInput(BOT_CLIENT, 0).moveSpeed, 300);
    BotActionResetInput(BOT_CLIENT);
    EXPECT_FALSE(BotMoveAlongDirection(handle, {-1, 0, 0}, 300, 0)) << "into the wall";

    // Being above the ground at once counts as a gap at distance 1, while 0 means that no gap was
    // found ahead.
    EXPECT_EQ(BotGapDistance({40, 40, 100}, {1, 0, 0}, BOT_ENTITY), 1) << "in the air";
    EXPECT_EQ(BotGapDistance({40, 40, 25}, {1, 0, 0}, BOT_ENTITY), 0);
    EXPECT_EQ(ms.moveFlags & MSF_ONGROUND, MSF_ONGROUND);
}

// The scene is kept as a function, so that it is built only when the fixture of its case is
// constructed.
struct courseCase_t {
    const char* name;
    mapScene_t (*scene)();
    vector3_t start;
    vector3_t goal;
    int travelType;  // that the way needs
    int actions;     // that it must press on the way
};

// A block across the room, too high to step onto.
mapScene_t Block() {
    mapScene_t scene = Test_RoomScene({{{0, 0, 0}, {768, 256, 128}}});
    // The block fills the whole width of the room, so there is no way round it.
    scene.world.brushes.push_back(Scene_Box({{256, 0, 0}, {512, 256, 20}}));
    return scene;
}

// Two floors with a deep pit between.
mapScene_t Pit() {
    mapScene_t scene = Test_RoomScene({{{0, 0, -192}, {768, 256, 128}}});
    // The floors end at 320 and begin again at 448, which leaves a gap of 128 units, 192 deep.
    scene.world.brushes.push_back(Scene_Box({{0, 0, -192}, {320, 256, 0}}));
    scene.world.brushes.push_back(Scene_Box({{448, 0, -192}, {768, 256, 0}}));
    return scene;
}

// A floor that ends in a drop.
mapScene_t Ledge() {
    mapScene_t scene = Test_RoomScene({{{0, 0, -96}, {768, 256, 128}}});
    scene.world.brushes.push_back(Scene_Box({{0, 0, -96}, {320, 256, 0}}));
    return scene;
}

// Two rooms joined by a tunnel too low to stand in.
mapScene_t Tunnel() {
    return Test_RoomScene(
        {{{0, 0, 0}, {256, 256, 128}}, {{256, 96, 0}, {448, 160, 44}}, {{448, 0, 0}, {704, 256, 128}}});
}

// Goals are 25 above the floor they stand on; for the ledge that is -96 + 25 = -71. The tunnel is
// 44 high and counts as walking, so only the pressed crouch shows that the bot ducked.
const courseCase_t COURSES[] = {
    {"Block", Block, {40, 128, 25}, {700, 128, 25}, TRAVELTYPE_BARRIERJUMP, BOTACT_JUMP},
    {"Pit", Pit, {40, 128, 25}, {700, 128, 25}, TRAVELTYPE_JUMP, BOTACT_JUMP},
    {"Ledge", Ledge, {40, 128, 25}, {700, 128, -71}, TRAVELTYPE_WALKOFFLEDGE, 0},
    {"Tunnel", Tunnel, {40, 128, 25}, {650, 128, 25}, TRAVELTYPE_WALK, BOTACT_CROUCH},
};

struct Courses : Movement, testing::WithParamInterface<courseCase_t> {
    // GetParam is static and its value is set before the fixture is constructed, so it can already
    // choose the scene for the base class.
    Courses() : Movement{GetParam().scene()} {}
};

TEST_P(Courses, TheBotGetsThereTheWayItMust) {
    bot_body_t body = {.origin = GetParam().start};
    const bot_goal_t goal = GoalAt(GetParam().goal);
    ASSERT_NE(goal.goalArea, 0);
    std::vector<int> types;
    int actions = 0;
    for (int frame = 0; frame < 150 && !BotIsTouchingGoal(body.origin, goal); ++frame) {
        bot_moveresult_t result = {};
        const bot_input_t input = Think(body, goal, result);
        ASSERT_EQ(result.failure, 0) << frame << " at " << body.origin.x << " " << body.origin.z;
        // Records a travel type only when it changes, so a long walk is one entry.
        if (types.empty() || types.back() != result.travelType) types.push_back(result.travelType);
        actions |= input.actionBits;
        Simulate(body, input);
    }
    // Asked again because the loop also ends after 150 frames without arriving.
    EXPECT_TRUE(BotIsTouchingGoal(body.origin, goal)) << body.origin.x << " " << body.origin.z;
    // Other types may appear before and after the one required, such as the walk up to a jump.
    EXPECT_THAT(types, testing::Contains(GetParam().travelType));
    // Further actions are allowed. The ledge requires none, so its mask of 0 is met by any input.
    EXPECT_EQ(actions & GetParam().actions, GetParam().actions);
}

// Names each case after its course, so a failure shows the scene and not a bare index.
INSTANTIATE_TEST_SUITE_P(Scenes, Courses, testing::ValuesIn(COURSES),
                         [](const auto& test) { return std::string{test.param.name}; });

}  // namespace
