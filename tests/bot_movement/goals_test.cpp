/*
 * Checks how a bot picks items as goals, avoids them for a while and keeps its goals on a stack.
 * The fixture starts a row of four rooms with three items, ties an entity to each and loads the
 * weights into a fresh goal state. A successful choice pushes a goal and begins its avoid time, so
 * the order of calls within a test matters.
 */
#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "bot_movement/bot_world.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/ai/goals.h"
#include "botlib/ai/level_items.h"

using testing::HasSubstr;

namespace {

// Four rooms in a row.
constexpr vector3_t BOT_START = {40, 60, 25};
// The spots are 288 units apart, each farther from the start than the one before.
constexpr vector3_t ARMOR_SPOT = {416, 60, 40};
constexpr vector3_t QUAD_SPOT = {704, 60, 40};
constexpr vector3_t HEALTH_SPOT = {992, 60, 40};
constexpr int BOT_CLIENT = 0;
constexpr int ANY_TRAVEL = -1;

// Armour and health weigh the same, so the nearer armour wins. Health still beats the quad, which
// is closer: by distance, 100 / 952 is far more than 1 / 664.
constexpr const char* WEIGHTS = R"(
weight "item_armor" { return 100; }
weight "item_health" { return 100; }
weight "item_quad" { return 1; }
)";

mapScene_t Corridor() {
    // The order of the entities gives the level numbers that the tests use: armour 1, quad 2,
    // health 3.
    mapScene_t scene = Test_MazeScene(4, 1);
    scene.entities = {Bot_Entity("info_player_start", BOT_START), Bot_Entity("item_armor", ARMOR_SPOT),
                      Bot_Entity("item_quad", QUAD_SPOT), Bot_Entity("item_health", HEALTH_SPOT)};
    return scene;
}

struct Goals : testing::Test {
    BotWorld world{Corridor(), WEIGHTS};
    int handle = 0;
    std::array<int32_t, 16> inventory = {};

    void SetUp() override {
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        for (int frame = 0; frame < 2; ++frame) {
            world.Frame();
            for (const levelitem_t& item : LevelItems_All())
                BotWorld::UpdateItem(100 + item.levelNumber, LevelItem_Info(item).modelindex, item.itemOrigin);
            // Comes after the entity updates, since it matches items with the entities known by
            // then.
            BotUpdateLevelItems();
        }
        handle = BotCreateGoalState(BOT_CLIENT);
        ASSERT_EQ(BotLoadItemWeights(handle, "items_w.c"), BOTLIB_ERR_NONE) << Test_TakeOutput();
        // Drops the output of the start, so that a test finds only its own messages.
        Test_TakeOutput();
    }

    // The name of the chosen item, and the seconds for which it is avoided; "" when none was chosen.
    std::pair<std::string, float> ChooseLongTerm() {
        // Success leaves the goal on the stack, from where it is read back. Failure returns an
        // empty name and 0 seconds.
        if (!BotChooseLongTermItemGoal(handle, BOT_START, inventory, ANY_TRAVEL)) return {};
        bot_goal_t goal = {};
        EXPECT_TRUE(BotGoalStackTop(handle, goal));
        return {BotLevelItemName(goal.goalNumber), std::round(BotAvoidGoalTimeLeft(handle, goal.goalNumber))};
    }
};

TEST_F(Goals, ItemsAreChosenByWeightOverTimeAndAvoidedUntilTheyAreBack) {
    using item_t = std::pair<std::string, float>;
    // 25 is the armour's respawn time in ITEM_CONFIG. Health has 5 there, which is raised to 10.
    EXPECT_EQ(ChooseLongTerm(), (item_t{"Armor", 25}));
    EXPECT_EQ(ChooseLongTerm(), (item_t{"Health", 10})) << "the least that an item is avoided for";
    EXPECT_EQ(ChooseLongTerm(), (item_t{"Quad", 30})) << "an item without a respawn time";
    EXPECT_EQ(ChooseLongTerm(), (item_t{}));

    // Only the health's 10 seconds have run out; armour has 14.5 left and the quad 19.5.
    world.Frame(10.5f);
    EXPECT_EQ(BotAvoidGoalTimeLeft(handle, 3), 0) << "expired";
    EXPECT_EQ(ChooseLongTerm().first, "Health");

    BotRemoveAvoidGoal(handle, 1);
    // A negative time stands for the item's own, so the quad goes back to its full 30 seconds.
    BotSetAvoidGoalTime(handle, 2, -1);
    EXPECT_FLOAT_EQ(BotAvoidGoalTimeLeft(handle, 2), 30);
    BotClearAvoidGoals(handle);
    EXPECT_EQ(ChooseLongTerm().first, "Armor");
}

TEST_F(Goals, NearbyItemsLieWithinTheTimeAndOnTheWay) {
    bot_goal_t goal = {};
    // With no long-term goal only the time limit counts: 10 is too short to reach any item, while
    // 200 below lets the armour in.
    EXPECT_FALSE(BotChooseNearbyItemGoal(handle, BOT_START, inventory, ANY_TRAVEL, nullptr, 10));
    const bot_goal_t home = {.goalOrigin = {200, 200, 25}, .goalArea = AAS_PointAreaNum({200, 200, 25})};
    EXPECT_FALSE(BotChooseNearbyItemGoal(handle, BOT_START, inventory, ANY_TRAVEL, &home, 1000))
        << "every item lies farther from the goal than the bot";

    ASSERT_TRUE(BotChooseNearbyItemGoal(handle, BOT_START, inventory, ANY_TRAVEL, nullptr, 200));
    ASSERT_TRUE(BotGoalStackTop(handle, goal));
    EXPECT_STREQ(BotLevelItemName(goal.goalNumber), "Armor");

    // With the armour avoided, the item worth most on the way to the far end is the goal itself.
    bot_goal_t health = {};
    ASSERT_EQ(BotFindLevelItemGoal(-1, "Health", health), 3);
    ASSERT_TRUE(BotChooseNearbyItemGoal(handle, BOT_START, inventory, ANY_TRAVEL, &health, 1000));
    ASSERT_TRUE(BotGoalStackTop(handle, goal));
    EXPECT_STREQ(BotLevelItemName(goal.goalNumber), "Health");
}

TEST_F(Goals, TheStackHoldsSevenGoals) {
    bot_goal_t goal = {};
    EXPECT_FALSE(BotGoalStackTop(handle, goal));
    // The eighth push is refused with a message and the seven earlier goals stay, so 7 is on top
    // and 6 second.
    for (int number = 1; number <= 8; ++number) BotGoalStackPush(handle, {.goalNumber = number});
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("goal heap overflow"));
    ASSERT_TRUE(BotGoalStackTop(handle, goal));
    EXPECT_EQ(goal.goalNumber, 7);
    ASSERT_TRUE(BotGoalStackSecond(handle, goal));
    EXPECT_EQ(goal.goalNumber, 6);

    BotGoalStackClear(handle);
    BotGoalStackPush(handle, {.goalNumber = 1});
    EXPECT_FALSE(BotGoalStackSecond(handle, goal));
    BotGoalStackPop(handle);
    // The stack is already empty here; a further pop changes nothing.
    BotGoalStackPop(handle);
    EXPECT_FALSE(BotGoalStackTop(handle, goal));
}

TEST_F(Goals, TouchingAndSeeing) {
    const bot_goal_t spot = {.goalOrigin = {300, 128, 40}, .box = {{-8, -8, -8}, {8, 8, 8}}};
    // The reach sideways is 23: 15 for half the player's width and 8 for the goal's box. Touching
    // faces count, while 23.01 is outside.
    EXPECT_TRUE(BotIsTouchingGoal({323, 128, 40}, spot)) << "on the face";
    // Height is not symmetric: a player 40 below the goal still touches it, one 32.5 above does
    // not.
    EXPECT_TRUE(BotIsTouchingGoal({300, 105, 0}, spot));
    EXPECT_FALSE(BotIsTouchingGoal({323.01f, 128, 40}, spot));
    EXPECT_FALSE(BotIsTouchingGoal({300, 128, 72.5f}, spot));

    bot_goal_t armor = {};
    ASSERT_EQ(BotFindLevelItemGoal(-1, "Armor", armor), 1);
    const vector3_t eye = {400, 30, 50};
    // SetUp updated the entity in the current frame, so the item is still there. The next frame
    // passes without an update, and the item counts as gone.
    EXPECT_FALSE(BotItemGoalInViewButGone(0, eye, armor));
    world.Frame(1);
    EXPECT_TRUE(BotItemGoalInViewButGone(0, eye, armor)) << "its entity is no longer updated";
    EXPECT_FALSE(BotItemGoalInViewButGone(0, eye, spot)) << "no item";
    EXPECT_FALSE(BotItemGoalInViewButGone(0, {40, 200, 50}, armor)) << "behind the pillar";
}

TEST_F(Goals, HandlesAndWeights) {
    EXPECT_EQ(BotLoadItemWeights(handle, "missing.c"), BOTLIB_ERR_ITEMWEIGHTS);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("couldn't load weights"));
    // The failed load leaves the state without weights, even though SetUp had loaded good ones,
    // and without weights nothing is chosen.
    EXPECT_FALSE(BotChooseLongTermItemGoal(handle, BOT_START, inventory, ANY_TRAVEL));

    ASSERT_EQ(BotLoadItemWeights(handle, "items_w.c"), BOTLIB_ERR_NONE);
    BotFreeItemWeights(handle);
    EXPECT_FALSE(BotChooseLongTermItemGoal(handle, BOT_START, inventory, ANY_TRAVEL));
    BotDestroyGoalState(handle);

    BotDestroyGoalState(handle);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("invalid goal state handle 1"));
    BotGoalStackPop(handle);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("invalid goal state 1"));
    // Handles run from 1 to 64, so these are the nearest numbers outside.
    for (const int bad : {0, 65}) {
        EXPECT_EQ(BotLoadItemWeights(bad, "items_w.c"), BOTLIB_ERR_ITEMWEIGHTS);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("goal state handle " + std::to_string(bad) + " out of range"));
    }
    // All 64 places are free because the fixture's own state was destroyed above; the next request
    // gets 0.
    for (int i = 0; i < 64; ++i) EXPECT_NE(BotCreateGoalState(i), 0);
    EXPECT_EQ(BotCreateGoalState(64), 0);
}

}  // namespace
