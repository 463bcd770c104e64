#include <gmock/gmock.h>

#include "abi/bot_goal.h"
#include "abi/bot_input.h"
#include "abi/bot_movement.h"
#include "base/bytes.h"
#include "game_host/puppet.h"
#include "navigation/test_world.h"

namespace {

using enum gameSyscall_t;

// The module's calls reach the library, with their arguments where the module put them.
struct BehaviourCalls : testing::Test {
    Puppet game{Test_RoomScene({{{0, 0, 0}, {256, 256, 128}}})};

    float FloatCall(gameSyscall_t call, std::initializer_list<int32_t> arguments) {
        return std::bit_cast<float>(static_cast<int32_t>(game.Call(call, arguments)));
    }
};

TEST_F(BehaviourCalls, GoalStatesKeepWhatTheModuleGives) {
    const int handle = static_cast<int>(game.Call(trap_BotCreateGoalState, {3}));
    ASSERT_GT(handle, 0);
    const bot_goal_t pushed = {.goalOrigin = {1, 2, 3}, .goalArea = 4, .goalNumber = 5};
    game.Call(trap_BotGoalStackPush, {handle, game.Put(pushed)});
    const int32_t top = game.Put(bot_goal_t{});
    EXPECT_EQ(game.Call(trap_BotGoalStackTop, {handle, top}), 1);
    EXPECT_EQ(game.At<bot_goal_t>(top).goalOrigin, pushed.goalOrigin);
    EXPECT_EQ(game.At<bot_goal_t>(top).goalNumber, 5);
    EXPECT_EQ(game.Call(trap_BotGoalStackSecond, {handle, top}), 0);

    EXPECT_EQ(FloatCall(trap_BotAvoidGoalTimeLeft, {handle, 5}), 0);

    // Touching is for a standing player's box round the goal's.
    const int32_t goal = game.Put(bot_goal_t{.box = {{-8, -8, -8}, {8, 8, 8}}});
    EXPECT_EQ(game.Call(trap_BotIsTouchingGoal, {game.Put(vector3_t{23, 0, 0}), goal}), 1);
    EXPECT_EQ(game.Call(trap_BotIsTouchingGoal, {game.Put(vector3_t{24, 0, 0}), goal}), 0);

    // An inventory at the end of the module's memory is cut there.
    const int32_t inventory = game.DataSize() - 8;
    EXPECT_EQ(game.Call(trap_BotChooseLongTermItemGoal, {handle, game.Put(vector3_t{}), inventory, -1}), 0);
    game.Call(trap_BotDestroyGoalState, {handle});
}

TEST_F(BehaviourCalls, MovesAndActionsComeBack) {
    const int handle = static_cast<int>(game.Call(trap_BotCreateMoveState));
    ASSERT_GT(handle, 0);
    const int32_t result = game.Put(bot_moveresult_t{.weapon = 9});
    game.Call(trap_BotMoveTowardGoal, {result, handle, 0, -1});
    EXPECT_EQ(game.At<bot_moveresult_t>(result).failure, 1) << "no goal";
    EXPECT_EQ(game.At<bot_moveresult_t>(result).weapon, 9);
    game.Call(trap_BotDestroyMoveState, {handle});

    // Before the library is set up a bot has no input.
    game.Call(trap_BotActionAttack, {0});
    const int32_t input = game.Put(bot_input_t{.actionBits = -1});
    game.Call(trap_BotActionGetInput, {0, std::bit_cast<int32_t>(0.1f), input});
    EXPECT_EQ(game.At<bot_input_t>(input).actionBits, 0);
}

}  // namespace
