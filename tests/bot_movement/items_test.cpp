/*
 * Checks the item configuration and the list of items and spots built from a map. One fixture
 * loads small configuration texts by themselves; the other starts a room full of entities and
 * looks at what the library made of them. The last test then plays frames in which live entities
 * are matched with the map's items, added as dropped ones, and forgotten. Its updates have to come
 * between the new frame and the call that refreshes the list.
 */
#include <gmock/gmock.h>

#include "abi/bot_goal.h"
#include "bot_movement/bot_world.h"
#include "botlib/aas/world.h"
#include "botlib/ai/item_config.h"
#include "botlib/ai/level_items.h"
#include "botlib/ai/map_spots.h"
#include "botlib/variables.h"

using testing::HasSubstr;

namespace {

constexpr vector3_t ARMOR_SPOT = {100, 400, 40};
constexpr vector3_t FIRST_HEALTH = {300, 100, 40};
constexpr vector3_t SECOND_HEALTH = {300, 300, 40};
constexpr bounds_t PILLAR = {{200, 200, 0}, {240, 240, 128}};

mapScene_t ItemRoom() {
    mapScene_t scene = Test_RoomScene({{{0, 0, 0}, {512, 512, 128}}});
    scene.world.brushes.push_back(Scene_Box(PILLAR));
    // The order decides the level numbers: armour 1, first health 2, second health 3. The health
    // in the air and the unknown item get none.
    scene.entities = {
        Bot_Entity("info_player_start", {40, 40, 40}),
        Bot_Entity("target_location", {100, 100, 40}, {{"message", "Red Base"}}),
        Bot_Entity("info_camp", {400, 200, 40}, {{"range", "64"}}),
        Bot_Entity("item_armor", ARMOR_SPOT),
        Bot_Entity("item_health", FIRST_HEALTH, {{"notbot", "0"}}),
        Bot_Entity("item_health", {400, 100, 110}, {{"spawnflags", "1"}}),  // in the air, with no jump pad
        Bot_Entity("item_unknown", {50, 300, 40}),
        Bot_Entity("info_camp", {220, 220, 40}),  // in the pillar
        Bot_Entity("item_health", SECOND_HEALTH),
        Bot_Entity("target_location", {400, 400, 40}, {{"message", "Blue Base"}}),
    };
    return scene;
}

struct ItemConfig : testing::Test {
    TestCore core;
    // Frees the limit that the test sets, so that it does not reach later tests.
    void TearDown() override { BotLibVarFreeAll(); }
};

TEST_F(ItemConfig, FilesGiveItemsOrErrors) {
    const struct {
        const char* text;
        int count;  // -1 for a failure
        const char* message;
    } CASES[] = {
        {"iteminfo \"a\" {} iteminfo \"b\" {}", 2, "loaded items.c"},
        {"", 0, "no item info loaded"},
        {"weaponinfo \"a\" {}", -1, "unknown definition weaponinfo"},
        {"iteminfo item_armor {}", -1, "string"},
        {"iteminfo \"a\" { mins {1, 2, 3, 4} }", -1, "expected }"},
        {"iteminfo \"a\" {} iteminfo \"b\" {} iteminfo \"c\" {}", -1, "more than 2 item info defined"},
    };
    // Must be set before loading. Two items then fit exactly, and the case with three fails.
    BotLibVarAssign("max_iteminfo", "2");
    for (const auto& [text, count, message] : CASES) {
        core.AddFile("botfiles/items.c", text);
        const std::optional<itemconfig_t> config = ItemConfig_Load("items.c");
        // An empty file loads with 0 items, while an error gives no configuration at all; -1 keeps
        // the two apart.
        EXPECT_EQ(config ? static_cast<int>(config->size()) : -1, count) << text;
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message)) << text;
    }

    // ITEM_CONFIG defines three items, one more than the earlier limit allows.
    BotLibVarAssign("max_iteminfo", "3");
    core.AddFile("botfiles/items.c", ITEM_CONFIG);
    const std::optional<itemconfig_t> config = ItemConfig_Load("items.c");
    ASSERT_TRUE(config);
    const iteminfo_t& armor = (*config)[0];
    EXPECT_STREQ(armor.classname, "item_armor");
    EXPECT_STREQ(armor.name, "Armor");
    EXPECT_STREQ(armor.model, "models/armor.md3");
    EXPECT_EQ(armor.modelindex, ARMOR_MODEL);
    EXPECT_EQ(armor.respawntime, 25);
    EXPECT_EQ(armor.box.mins, (vector3_t{-15, -15, -15}));
    // The quad's entry names no respawn time, so the field stays 0.
    EXPECT_EQ((*config)[2].respawntime, 0);

    EXPECT_FALSE(ItemConfig_Load("missing.c"));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("counldn't load missing.c"));
}

struct LevelItems : testing::Test {
    BotWorld world{ItemRoom()};
    std::string loadOutput;

    void SetUp() override {
        ASSERT_TRUE(world.Start()) << Test_TakeOutput();
        // Taking the output empties it, so the messages of the start are kept here for the test
        // that checks them.
        loadOutput = Test_TakeOutput();
    }

    // Returns only the level number: that of the next match after `after`, or -1. Passing -1
    // starts from the beginning of the list.
    static int Find(int after, const char* name) {
        bot_goal_t goal = {};
        return BotFindLevelItemGoal(after, name, goal);
    }
};

TEST_F(LevelItems, TheMapsItemsAndSpotsAreFound) {
    EXPECT_THAT(loadOutput,
                AllOf(HasSubstr("found 3 level items"), HasSubstr("camp spot at 220.0 220.0 40.0 in solid")));
    // Stops the test before the index below could run past the end.
    ASSERT_EQ(LevelItems_All().size(), 3u);

    // The last found comes first; the item in the air is none.
    const levelitem_t& armor = LevelItems_All()[2];
    EXPECT_EQ(armor.levelNumber, 1);
    // Placed at 40, the item falls to the floor at 0. Its box reaches 15 below the origin, so the
    // origin rests at about 15.
    EXPECT_NEAR(armor.itemOrigin.z, 15, 0.2f) << "dropped onto the floor";
    EXPECT_NE(armor.goalArea, 0);
    EXPECT_STREQ(BotLevelItemName(1), "Armor");
    // A number without an item gives an empty string, not null.
    EXPECT_STREQ(BotLevelItemName(7), "");

    const int newest = Find(-1, "health");
    EXPECT_EQ(newest, 3);
    // Names match whatever their case. The search goes from newer to older, so 3 is followed by 2,
    // and after 2 there is no other.
    EXPECT_EQ(Find(newest, "HEALTH"), 2);
    EXPECT_EQ(Find(2, "health"), -1);
    // No item has the number 0, so there is no place to go on from.
    EXPECT_EQ(Find(0, "health"), -1);

    bot_goal_t goal = {};
    ASSERT_EQ(BotFindLevelItemGoal(-1, "Armor", goal), 1);
    EXPECT_EQ(goal.goalFlags, GOALF_ITEM);
    EXPECT_EQ(goal.itemInfoIndex, 0);
    EXPECT_EQ(goal.box.maxs, (vector3_t{15, 15, 15}));

    ASSERT_TRUE(BotFindMapLocationGoal("red base", goal));
    // Unlike an item, a location keeps the height that the map gave it.
    EXPECT_EQ(goal.goalOrigin, (vector3_t{100, 100, 40}));
    ASSERT_TRUE(BotFindMapLocationGoal("BLUE BASE", goal));
    EXPECT_EQ(goal.goalOrigin, (vector3_t{400, 400, 40}));
    EXPECT_EQ(goal.box.mins, (vector3_t{-8, -8, -8}));
    EXPECT_FALSE(BotFindMapLocationGoal("green base", goal));

    // A negative index counts as 0, and the result is the index to ask for next. The spot in the
    // pillar was left out, so index 1 finds nothing and ends the walk with 0.
    EXPECT_EQ(BotCampSpotGoalByIndex(-5, goal), 1);
    EXPECT_EQ(goal.goalOrigin, (vector3_t{400, 200, 40}));
    EXPECT_EQ(BotCampSpotGoalByIndex(1, goal), 0);
}

TEST_F(LevelItems, EntitiesOfThePlayAreMatchedWithTheMapsItems) {
    constexpr int NEAR_FIRST = 100;
    constexpr int ELSEWHERE = 101;
    // About 14 units from the first health, near enough to be taken for it. The other entity is
    // far from every health and becomes a new item.
    const vector3_t nearFirst = {310, 110, 15};
    for (int frame = 0; frame < 2; ++frame) {
        world.Frame();
        BotWorld::UpdateItem(NEAR_FIRST, HEALTH_MODEL, nearFirst);
        BotWorld::UpdateItem(ELSEWHERE, HEALTH_MODEL, {450, 450, 15});
        BotUpdateLevelItems();
    }
    const levelitem_t* first = LevelItems_Find(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entityNumber, NEAR_FIRST);
    EXPECT_EQ(first->itemOrigin, nearFirst);

    // A dropped item is numbered by adding its entity number to the count of the map's items: 3 +
    // 101 = 104.
    const levelitem_t* dropped = LevelItems_Find(3 + ELSEWHERE);
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(dropped->IsDropped());
    bot_goal_t goal = {};
    EXPECT_EQ(BotFindLevelItemGoal(-1, "health", goal), 3 + ELSEWHERE);
    EXPECT_EQ(goal.goalFlags, GOALF_ITEM | GOALF_DROPPED);

    // The dropped one is forgotten after half a minute; the entity that is used for armour now leaves its item.
    world.Frame(31);
    // The entity now shows armour about 358 units from the map's own, so after two frames it
    // becomes a dropped item, 3 + 100 = 103, and health 2 is gone.
    BotWorld::UpdateItem(NEAR_FIRST, ARMOR_MODEL, nearFirst);
    BotUpdateLevelItems();
    world.Frame();
    BotWorld::UpdateItem(NEAR_FIRST, ARMOR_MODEL, nearFirst);
    BotUpdateLevelItems();
    EXPECT_FALSE(LevelItems_Find(3 + ELSEWHERE));
    EXPECT_FALSE(LevelItems_Find(2));
    const levelitem_t* armor = LevelItems_Find(3 + NEAR_FIRST);
    ASSERT_TRUE(armor);
    EXPECT_EQ(LevelItem_Info(*armor).modelindex, ARMOR_MODEL);
}

}  // namespace
