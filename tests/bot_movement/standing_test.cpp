#include <gmock/gmock.h>

#include <vector>

#include "abi/entity.h"
#include "abi/surface.h"
#include "bot_movement/bot_world.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/move_state.h"
#include "botlib/ai/movement.h"
#include "botlib/library.h"
#include "botlib/variables.h"
#include "collision/collision.h"
namespace {

constexpr int BOT_CLIENT = 0;
constexpr int PLAT_ENTITY = 1;  // whose model is the first inline model
constexpr int CRATE_ENTITY = 2;
constexpr int ANY_TRAVEL = -1;
constexpr float FRAME_SECONDS = 0.1f;
constexpr float PLAT_TRAVEL = 120;

constexpr bounds_t PLAT = {{384, 64, 0}, {512, 192, 128}};
constexpr bounds_t CRATE = {{-16, -16, 0}, {16, 16, 32}};
constexpr vector3_t CRATE_ORIGIN = {100, 128, 0};

// A low floor, and a high one that a platform lifts the bot to.
mapScene_t Lift() {
    mapScene_t scene = Test_RoomScene({{{0, 0, 0}, {768, 256, 320}}});
    scene.world.brushes.push_back(Scene_Box({{512, 0, 0}, {768, 256, 128}}));
    scene.entities = {{.className = "func_plat", .model = {.brushes = {Scene_Box(PLAT)}}},
                      Bot_Entity("info_player_start", {40, 128, 25})};
    return scene;
}

// Traces meet the world, the platform where it is now, and a crate.
struct {
    vector3_t platOrigin = {};
} place;

// The temporary box is a body; the crate is as solid as a wall.
int CrateMask(int entity, int mask) {
    return entity == CRATE_ENTITY && (mask & CONTENTS_SOLID) ? mask | CONTENTS_BODY : mask;
}

world_trace_t Trace(vector3_t start, const bounds_t& box, vector3_t end, int, int mask) {
    const auto cast = [&](clipHandle_t model, vector3_t origin, int entity, world_trace_t& best) {
        const trace_t trace =
            CM_TransformedBoxTrace(start, end, box, model, CrateMask(entity, mask), origin, {}, false);
        if (trace.fraction >= best.fraction && !(trace.startsolid && !best.startSolid)) return;
        best = {trace.allsolid != 0,
                trace.startsolid != 0,
                trace.fraction,
                trace.endpos,
                trace.plane,
                trace.surfaceFlags,
                trace.fraction < 1 || trace.startsolid ? entity : best.entity};
    };
    world_trace_t best = {.fraction = 1, .endPosition = end, .entity = ENTITY_NONE};
    cast(CM_InlineModel(0), {}, ENTITY_WORLD, best);
    cast(CM_InlineModel(1), place.platOrigin, PLAT_ENTITY, best);
    cast(CM_TempBoxModel(CRATE, false), CRATE_ORIGIN, CRATE_ENTITY, best);
    return best;
}

world_trace_t TraceEntity(vector3_t start, const bounds_t& box, vector3_t end, int entity, int mask) {
    const bool isPlat = entity == PLAT_ENTITY;
    const trace_t trace =
        CM_TransformedBoxTrace(start, end, box, isPlat ? CM_InlineModel(1) : CM_TempBoxModel(CRATE, false),
                               CrateMask(entity, mask), isPlat ? place.platOrigin : CRATE_ORIGIN, {}, false);
    return {trace.allsolid != 0,
            trace.startsolid != 0,
            trace.fraction,
            trace.endpos,
            trace.plane,
            trace.surfaceFlags,
            trace.fraction < 1 ? entity : ENTITY_NONE};
}

struct Standing : testing::Test {
    BotWorld world{Lift()};
    int handle = 0;
    bot_goal_t high = {};

    void SetUp() override {
        BotLibVarAssign("maxentities", "64");  // as few as a small game declares, so the world's number lies beyond
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        bot_services.traceWorld = Trace;
        bot_services.traceEntity = TraceEntity;
        handle = BotCreateMoveState();
        high = {.goalOrigin = {700, 128, 153}, .goalArea = AAS_PointAreaNum({700, 128, 153})};
        ASSERT_NE(AAS_NextMoverReachability(0, 1), 0) << "the platform is a way up";
    }

    void PlaceEntities(float platHeight, int crateModel = 0) {
        world.Frame(FRAME_SECONDS);
        place.platOrigin = {0, 0, platHeight - PLAT_TRAVEL};
        bot_entity_update_t plat = {.type = BOT_ENTITY_MOVER, .origin = place.platOrigin};
        plat.details = {.solid = BOT_SOLID_MODEL, .modelIndex = 1};
        BotUpdateEntity(PLAT_ENTITY, &plat);
        BotWorld::UpdateEntity(CRATE_ENTITY, 0, crateModel, CRATE_ORIGIN);
    }

    bot_moveresult_t Think(vector3_t origin, bot_input_t& input) {
        BotUpdateMoveState(handle, {.origin = origin,
                                    .viewOffset = {0, 0, 26},
                                    .client = BOT_CLIENT,
                                    .thinkTime = FRAME_SECONDS,
                                    .presenceType = PRESENCETYPE_STAND,
                                    .flags = MSF_ONGROUND});
        bot_moveresult_t result = {};
        BotMoveTowardGoal(result, handle, &high, ANY_TRAVEL);
        input = BotActionGetInput(BOT_CLIENT, FRAME_SECONDS);
        BotActionResetInput(BOT_CLIENT);
        return result;
    }
};

// Deliberate, see docs/choices.md: the "on platform" flags survive the travel routine.
TEST_F(Standing, TheBotWaitsForThePlatformAndRidesIt) {
    bot_input_t input;
    PlaceEntities(PLAT_TRAVEL);
    bot_moveresult_t result = Think({300, 128, 25}, input);
    EXPECT_EQ(result.travelType, TRAVELTYPE_ELEVATOR);
    EXPECT_EQ(result.type, MRT_WAITMOVER) << "it is up";
    EXPECT_TRUE(result.flags & MRF_WAITING);

    PlaceEntities(0);
    result = Think({300, 128, 25}, input);
    EXPECT_EQ(result.type, 0) << "it is down";
    EXPECT_GT(input.moveSpeed, 0);
    EXPECT_GT(input.moveDir.x, 0);

    // On the platform, whatever the bot was doing before.
    BotClearMoveState(handle);
    result = Think({448, 128, 8 + 25}, input);
    EXPECT_TRUE(result.flags & MRF_ONPLAT);
    EXPECT_EQ(result.travelType, TRAVELTYPE_ELEVATOR);
    EXPECT_EQ(AAS_GetReachability(BotMoveStateFromHandle(handle)->lastReachNum).Type(), TRAVELTYPE_ELEVATOR);
}

TEST_F(Standing, BesideThePlatformTheFloorIsNoPartOfIt) {
    // Down, the platform lies level with the floor, and a trace down meets the floor first.
    bot_input_t input;
    PlaceEntities(-8);
    Test_TakeOutput();
    const bot_moveresult_t result = Think({PLAT.mins.x - 8, 128, 25}, input);
    EXPECT_EQ(result.travelType, TRAVELTYPE_ELEVATOR);
    EXPECT_FALSE(result.flags & MRF_ONPLAT);
    EXPECT_GT(input.moveDir.x, 0) << "on to the platform";
    EXPECT_EQ(Test_TakeOutput(), "");
}

TEST_F(Standing, OnAnythingElseTheBotIsBlocked) {
    bot_input_t input;
    PlaceEntities(PLAT_TRAVEL);
    const bot_moveresult_t result = Think(CRATE_ORIGIN + vector3_t{0, 0, 32 + 25}, input);
    EXPECT_EQ(result.flags, MRF_ONOBSTACLE);
    EXPECT_EQ(result.blocked, 1);
    EXPECT_EQ(result.blockEntity, CRATE_ENTITY);
    EXPECT_EQ(input.moveSpeed, 0);
}

// Only inline models have a kind: on anything numbered beyond them the bot walks on as on the floor.
// Deliberate, see docs/choices.md: a model beyond the inline ones does not block.
TEST_F(Standing, OnAModelBeyondTheInlineOnesTheBotWalksOn) {
    bot_input_t input;
    PlaceEntities(PLAT_TRAVEL, MAX_MOVER_MODELS);
    const bot_moveresult_t result = Think(CRATE_ORIGIN + vector3_t{0, 0, 32 + 25}, input);
    EXPECT_FALSE(result.flags & MRF_ONOBSTACLE);
    EXPECT_EQ(result.blocked, 0);
    EXPECT_EQ(result.failure, 0);
    EXPECT_GT(input.moveSpeed, 0);
}

// With no entity carrying the platform's model, its centre is that of the model where it was built.
// Deliberate, see docs/choices.md: a mover without its entity is centred on its model.
TEST_F(Standing, AMissingPlatformIsCentredWhereItsModelLies) {
    const aas_reach_link_t reach = AAS_GetReachability(AAS_NextMoverReachability(0, 1));
    Test_TakeOutput();
    EXPECT_EQ(BotMoverCentre(reach),
              (vector3_t{(PLAT.mins.x + PLAT.maxs.x) / 2, (PLAT.mins.y + PLAT.maxs.y) / 2, reach.start.z}));
    EXPECT_EQ(Test_TakeOutput(), "no entity with model 1\n");
}

}  // namespace
