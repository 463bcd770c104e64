/*
 * Checks the bot library's characters and weapons on small files written by the fixtures. A
 * character is loaded by file and skill, answers through a handle, and takes what its file lacks
 * from the default character. Weapons need the configuration set up first, then a state, then
 * weights loaded into that state. Many failures only print a message and return 0 or an error
 * code, so tests compare the output too, and empty it between cases to keep one message from
 * passing for another.
 */
#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "base/text.h"
#include "bot_character/bot_files.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/weapons.h"
#include "botlib/log.h"
#include "botlib/variables.h"

using testing::HasSubstr;

namespace {

// The values follow the skill: at skill 4, characteristic 1 is 4, 2 is 4.5 and 3 is 40. An answer
// therefore shows which block it came from.
constexpr std::string_view DEFAULT_CHARACTER = R"(
skill 1 { 0 "default one" 1 1 2 1.5 3 10.0 }
skill 4 { 0 "default four" 1 4 2 4.5 3 40.0 }
skill 5 { 0 "default five" 1 5 2 5.5 3 50.0 }
)";

// Lacks skill 5 and the characteristics 0 and 3, which must come from the default. The name
// changes case between the blocks to show which one served a string.
constexpr std::string_view ANN = R"(
#define AGGRESSION 2
skill 1 { 1 11 AGGRESSION 10.0 4 "ann" }
skill 4 { 1 44 AGGRESSION 40.0 4 "ANN" }
)";

struct Characters : testing::Test {
    BotFiles files;

    Characters() {
        files.Add("bots/default_c.c", DEFAULT_CHARACTER);
        files.Add("bots/ann_c.c", ANN);
    }

    // The buffer starts zeroed, so a refused read that writes nothing gives an empty string.
    static std::string String(int handle, int index) {
        std::array<char, 32> text = {};
        BotCharacteristicAsString(handle, index, text);
        return text.data();
    }
};

TEST_F(Characters, SkillsBetweenBlocksAreInterpolated) {
    // After the skill come the expected characteristics 1, 2, 3, 4 and 0, in that order.
    struct case_t {
        float skill;
        int integer;
        float real;
        float fromDefault;
        const char* text;
        const char* defaultText;
    };
    // Skills 0 and 9 act as 1 and 5. Only floats are blended: at 2.5, 10 + 0.5 * 30 = 25, while
    // integers and strings come from the lower block. At 4.5 the upper end is the default's 5.5,
    // so 40 + 0.5 * (5.5 - 40) = 22.75. At 9 the default alone answers, and it has no
    // characteristic 4.
    const case_t cases[] = {
        {0, 11, 10, 10, "ann", "default one"},         {1, 11, 10, 10, "ann", "default one"},
        {2.5f, 11, 25, 25, "ann", "default one"},      {4, 44, 40, 40, "ANN", "default four"},
        {4.5f, 44, 22.75f, 45, "ANN", "default four"},  // toward the default's skill 5, which the file lacks
        {9, 5, 5.5f, 50, "", "default five"},
    };
    for (const auto& [skill, integer, real, fromDefault, text, defaultText] : cases) {
        const int handle = BotLoadCharacterAtSkill("bots/ann_c.c", skill);
        ASSERT_NE(handle, 0) << skill << Test_TakeOutput();
        EXPECT_EQ(BotCharacteristicAsInteger(handle, 1), integer) << skill;
        EXPECT_FLOAT_EQ(BotCharacteristicAsFloat(handle, 2), real) << skill;
        EXPECT_FLOAT_EQ(BotCharacteristicAsFloat(handle, 3), fromDefault) << skill;
        EXPECT_EQ(String(handle, 4), text) << skill;
        EXPECT_EQ(String(handle, 0), defaultText) << skill;
        BotReleaseCharacter(handle);
        // Drops this round's messages, so that the output shown for a failed load belongs to that
        // load.
        Test_TakeOutput();
    }
}

// Deliberate, see docs/choices.md: the library's log lies under the home directory.
TEST_F(Characters, LoadsAreSharedAndLogged) {
    BotLibVarAssign("log", "1");
    BotLogOpen("botlib.log");
    const int handle = BotLoadCharacterAtSkill("bots/ann_c.c", 2.5f);
    BotLogClose();
    // The same file and skill give the same handle, even for an interpolated character that no
    // block of the file describes.
    EXPECT_EQ(BotLoadCharacterAtSkill("bots/ann_c.c", 2.5f), handle);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("loaded cached skill 2.500000 from bots/ann_c.c"));
    EXPECT_EQ(BotLoadCharacterAtSkill("bots/ann_c.c", 1), BotLoadCharacterAtSkill("bots/ann_c.c", 1));

    EXPECT_FALSE(std::filesystem::exists(files.core.GamePath() / "botlib.log"));
    const std::string log = Test_ReadText(files.core.RootPath() / "botlib.log");
    // The logged character is the finished one: entry 0 is already filled in from the default and
    // entry 2 already interpolated.
    EXPECT_THAT(log, HasSubstr("bots/ann_c.c\nskill 2.5\n{\n    0 default one\n    1 11\n    2 25.000000\n"));

    BotLoadCharacterAtSkill("bots/ann_c.c", 5);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("couldn't find skill 5 in bots/ann_c.c"));
}

TEST_F(Characters, AccessorsCheckHandleIndexAndType) {
    const int handle = BotLoadCharacterAtSkill("bots/ann_c.c", 1);
    // Handle 129 is out of range, while 100 is in range but unused, hence the different message.
    // Likewise index 80 is past the last, and 9 is valid but unset. A refused read returns 0 or
    // empty text and does not raise an error.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { EXPECT_EQ(BotCharacteristicAsInteger(0, 1), 0); }, "character handle 0 out of range"},
        {[] { EXPECT_EQ(BotCharacteristicAsFloat(129, 1), 0); }, "character handle 129 out of range"},
        {[] { EXPECT_EQ(BotCharacteristicAsFloat(100, 1), 0); }, "invalid character 100"},
        {[=] { EXPECT_EQ(BotCharacteristicAsInteger(handle, 80), 0); }, "characteristic 80 does not exist"},
        {[=] { EXPECT_EQ(BotCharacteristicAsInteger(handle, -1), 0); }, "characteristic -1 does not exist"},
        {[=] { EXPECT_EQ(BotCharacteristicAsInteger(handle, 9), 0); }, "characteristic 9 is not initialized"},
        {[=] { EXPECT_EQ(BotCharacteristicAsFloat(handle, 4), 0); }, "characteristic 4 is not a float"},
        {[=] { EXPECT_EQ(BotCharacteristicAsInteger(handle, 4), 0); }, "characteristic 4 is not an integer"},
        {[=] { EXPECT_EQ(String(handle, 1), ""); }, "characteristic 1 is not a string"},
        {[=] { EXPECT_EQ(BotCharacteristicClampedInteger(handle, 1, 5, 3), 0); },
         "cannot bound characteristic 1 between 5 and 3"},
        {[=] { EXPECT_EQ(BotCharacteristicClampedFloat(handle, 2, 5, 3), 0); },
         "cannot bound characteristic 2 between 5.000000 and 3.000000"},
    };
    for (const auto& [action, message] : cases) {
        action();
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message));
    }
    EXPECT_EQ(BotCharacteristicClampedInteger(handle, 1, 0, 5), 5);
    EXPECT_FLOAT_EQ(BotCharacteristicClampedFloat(handle, 2, 11, 20), 11);
    // A float can be read as an integer, though the reverse is not true of a string.
    EXPECT_EQ(BotCharacteristicAsInteger(handle, 3), 10);

    // Filled with letters, so the terminator has to come from the call. Three bytes hold "de" of
    // "default one".
    std::array<char, 3> small = {'x', 'x', 'x'};
    BotCharacteristicAsString(handle, 0, small);
    EXPECT_EQ(std::string(small.data()), "de");
}

TEST_F(Characters, BadFilesGiveNoCharacter) {
    // Indices run from 0 to 79, so 80 is the first one refused, although the message prints it as
    // the upper bound.
    const std::pair<const char*, const char*> cases[] = {
        {"skill 1 { 80 1 }", "characteristic index out of range [0, 80]"},
        {"skill 1 { 1.5 1 }", "expected integer index, found 1.5"},
        {"skill 1 { 1 1 1 2 }", "characteristic 1 already initialized"},
        {"skill 1 { 1 x }", "expected integer, float or string, found x"},
        {"level 1 { }", "unknown definition level"},
    };
    // An empty default keeps its skills from standing in for the bad file's.
    files.core.AddFile("botfiles/bots/default_c.c", "");
    for (const auto& [text, message] : cases) {
        // The same name is used again for every text, which works only because a failed load is
        // not kept.
        files.Add("bots/bad_c.c", text);
        EXPECT_EQ(BotLoadCharacterAtSkill("bots/bad_c.c", 1), 0) << text;
        const std::string output = Test_TakeOutput();
        EXPECT_THAT(output, HasSubstr(message)) << text;
        EXPECT_THAT(output, HasSubstr("couldn't load any skill from bots/bad_c.c")) << text;
    }
}

// Deliberate, see docs/choices.md: one block for both skills gives its own values.
TEST_F(Characters, OneBlockServesBothEndsOfAnInterpolation) {
    files.core.AddFile("botfiles/bots/default_c.c", "");
    // Skill 2.5 has just this block to draw on. Blending 30 with itself gives 30, whatever the
    // fraction.
    files.Add("bots/one_c.c", "skill 3 { 2 30.0 1 7 }");
    const int handle = BotLoadCharacterAtSkill("bots/one_c.c", 2.5f);
    ASSERT_NE(handle, 0) << Test_TakeOutput();
    EXPECT_FLOAT_EQ(BotCharacteristicAsFloat(handle, 2), 30);
    EXPECT_EQ(BotCharacteristicAsInteger(handle, 1), 7);
}

TEST_F(Characters, ReleasedCharactersMakeRoomWhenTheTableIsFull) {
    for (int i = 0; i < 127; ++i) {
        // The names must differ, since a repeated file and skill would share one entry instead of
        // filling the table.
        files.Add(Str_Format("bots/c%d_c.c", i), "skill 1 { 1 1 }");
        ASSERT_NE(BotLoadCharacterAtSkill(Str_FormatTemp("bots/c%d_c.c", i), 1), 0) << i;
    }
    files.Add("bots/last_c.c", "skill 1 { 1 2 }");
    EXPECT_EQ(BotLoadCharacterAtSkill("bots/last_c.c", 1), 0);

    // Releasing one character is enough: the load that gave 0 above now succeeds, and the value 2
    // shows that the new file is what the handle serves.
    BotReleaseCharacter(5);
    const int handle = BotLoadCharacterAtSkill("bots/last_c.c", 1);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(BotCharacteristicAsInteger(handle, 1), 2);
}

// Deliberate, see docs/choices.md: freeing follows what the load recorded.
TEST_F(Characters, ReloadingFreesOnRelease) {
    // Has to be set before the load. It also turns sharing off, so the second load of the same
    // file and skill gets a handle of its own.
    BotLibVarAssign("bot_reloadcharacters", "1");
    const int handle = BotLoadCharacterAtSkill("bots/ann_c.c", 1);
    EXPECT_NE(BotLoadCharacterAtSkill("bots/ann_c.c", 1), handle);
    BotReleaseCharacter(handle);
    Test_TakeOutput();
    // Only the message matters here; it shows that the release freed the character at once.
    BotCharacteristicAsInteger(handle, 1);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr(Str_Format("invalid character %d", handle)));
}

// "Cannon" names its projectile before that is defined, so names are resolved after the whole file
// is read. It is also defined twice, and the later definition, with level 2, is the one that
// counts.
constexpr std::string_view WEAPONS = R"(
projectileinfo { name "bolt" damage 10 }
weaponinfo { number 1 name "Blaster" projectile "bolt" speed 900 recoil {1, 2, 3} }
weaponinfo { number 2 name "Cannon" projectile "shell" }
projectileinfo { name "shell" damage 100 radius 120.5 }
weaponinfo { number 2 name "Cannon" projectile "shell" level 2 }
weaponinfo { number 3 name "Unweighted" projectile "bolt" }
)";

// The switch reads inventory entry 5: below 1 the cannon weighs 0, otherwise 50. "Nothing" has the
// highest weight but names no weapon, so it must not win, and "Unweighted" has no weight here.
constexpr std::string_view WEAPON_WEIGHTS = R"(
weight "Blaster" return 10;
weight "Cannon" switch (5) { case 1: return 0; default: return 50; }
weight "Nothing" return 80;
)";

struct Weapons : testing::Test {
    BotFiles files;

    Weapons() {
        files.Add("weapons.c", WEAPONS);
        files.Add("weapon_w.c", WEAPON_WEIGHTS);
    }
};

TEST_F(Weapons, TheWeightiestWeaponWins) {
    // The configuration comes first, because weights are matched to its weapons by name.
    ASSERT_EQ(BotSetupWeapons(), BOTLIB_ERR_NONE) << Test_TakeOutput();
    const int state = BotCreateWeaponState();
    ASSERT_EQ(BotLoadWeaponWeights(state, "weapon_w.c"), BOTLIB_ERR_NONE);

    // With entry 5 at 0 the blaster's 10 beats the cannon's 0. With 1 or 3 the cannon's 50 wins,
    // so 1 already falls under the default case.
    const std::pair<std::array<int32_t, 6>, int> cases[] = {{{}, 1}, {{0, 0, 0, 0, 0, 3}, 2}, {{0, 0, 0, 0, 0, 1}, 2}};
    for (const auto& [inventory, weapon] : cases) EXPECT_EQ(BotChooseFightWeapon(state, inventory), weapon);

    // A weight of 0 is not enough to be chosen, and 0 as the result means no weapon. The load also
    // replaces the state's earlier weights.
    files.Add("zero_w.c", "weight \"Blaster\" return 0;");
    ASSERT_EQ(BotLoadWeaponWeights(state, "zero_w.c"), BOTLIB_ERR_NONE);
    EXPECT_EQ(BotChooseFightWeapon(state, {}), 0);

    weaponinfo_t info = {};
    BotCopyWeaponInfo(state, 2, info);
    EXPECT_EQ(info.level, 2);
    EXPECT_EQ(info.validSlot, 1);
    EXPECT_EQ(info.projectileInfo.damage, 100);
    EXPECT_FLOAT_EQ(info.projectileInfo.radius, 120.5f);
    BotCopyWeaponInfo(state, 1, info);
    EXPECT_EQ(std::string(info.name), "Blaster");
    EXPECT_EQ(info.recoil, (vector3_t{1, 2, 3}));
    EXPECT_EQ(std::string(info.projectileInfo.name), "bolt");

    // Weapon numbers run from 1 to 31. Outside them info is left untouched, so it still describes
    // the blaster below.
    for (const int weapon : {0, 32}) {
        BotCopyWeaponInfo(state, weapon, info);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("weapon number out of range"));
    }
    EXPECT_EQ(std::string(info.name), "Blaster");
}

TEST_F(Weapons, StatesAreCheckedAndWeightsMayFail) {
    // State 1 is within range but not yet created, while 65 is beyond the 64 that can exist; the
    // messages tell the two apart.
    EXPECT_EQ(BotLoadWeaponWeights(1, "weapon_w.c"), BOTLIB_ERR_WEAPONWEIGHTS);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("invalid weapon state 1"));
    EXPECT_EQ(BotChooseFightWeapon(65, {}), 0);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("weapon state handle 65 out of range"));

    // Without a weapon configuration the weights load, but serve nothing.
    const int state = BotCreateWeaponState();
    EXPECT_EQ(BotLoadWeaponWeights(state, "weapon_w.c"), BOTLIB_ERR_WEAPONCONFIG);
    EXPECT_EQ(BotChooseFightWeapon(state, {}), 0);
    EXPECT_EQ(BotLoadWeaponWeights(state, "missing_w.c"), BOTLIB_ERR_WEAPONWEIGHTS);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("couldn't load weapon config missing_w.c"));

    // The state created above is number 1, so these fill the table and the next request gives 0. A
    // destroyed state's number is then handed out again.
    for (int i = 2; i <= 64; ++i) EXPECT_EQ(BotCreateWeaponState(), i);
    EXPECT_EQ(BotCreateWeaponState(), 0);
    BotDestroyWeaponState(7);
    EXPECT_EQ(BotCreateWeaponState(), 7);
}

TEST_F(Weapons, BadConfigurationsFailSetUp) {
    const std::pair<std::string, const char*> cases[] = {
        {"weaponinfo { number 32 name \"a\" projectile \"p\" }", "weapon info number 32 out of range in bad.c"},
        {"weaponinfo { number -1 name \"a\" projectile \"p\" }", "weapon info number -1 out of range in bad.c"},
        {"weaponinfo { number 1 projectile \"p\" }", "weapon 1 has no name in bad.c"},
        {"weaponinfo { number 1 name \"a\" }", "weapon a has no projectile in bad.c"},
        {"weaponinfo { number 1 name \"a\" projectile \"p\" }", "weapon a uses undefined projectile in bad.c"},
        {"gun { }", "unknown definition gun in bad.c"},
        {"weaponinfo { number 1 colour 3 }", "unknown structure field colour"},
        {"projectileinfo { name \"p\" } projectileinfo { name \"q\" }", "more than 1 projectiles defined in bad.c"},
    };
    BotLibVarAssign("weaponconfig", "bad.c");
    // Lowered so that the last case, with two projectiles, goes over the limit.
    BotLibVarAssign("max_projectileinfo", "1");
    // The same file name is set up again after each failure, so a failed attempt must not block
    // the next one.
    for (const auto& [text, message] : cases) {
        files.Add("bad.c", text);
        EXPECT_EQ(BotSetupWeapons(), BOTLIB_ERR_WEAPONCONFIG) << text;
        const std::string output = Test_TakeOutput();
        EXPECT_THAT(output, HasSubstr(message)) << text;
        EXPECT_THAT(output, HasSubstr("couldn't load the weapon config")) << text;
    }

    // A file with projectiles but no weapons is valid; it only earns a warning.
    files.Add("bad.c", "projectileinfo { name \"p\" }");
    EXPECT_EQ(BotSetupWeapons(), BOTLIB_ERR_NONE);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("no weapon info loaded"));
}

}  // namespace
