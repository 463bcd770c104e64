/*
 * Checks how the bot action calls build up one client's input record. The fixture sends client
 * commands to a recording lambda and sets up records for four clients before each test, then shuts
 * them down after it. Tests press actions for client 2, read the resulting input, and reset it to
 * begin the next frame, so state that outlives a reset shows up in the following read.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "botlib/ai/actions.h"
#include "botlib/services.h"

namespace {

constexpr int CLIENTS = 4;
constexpr int BOT = 2;

// Kept at namespace scope because the lambda that fills it captures nothing; SetUp empties it so
// that no test sees another's commands.
std::vector<std::string> commands;

struct Actions : testing::Test {
    void SetUp() override {
        commands.clear();
        bot_services.clientCommand = [](int client, const char* text) {
            commands.push_back(std::to_string(client) + " " + text);
        };
        BotActionSetup(CLIENTS);
    }
    void TearDown() override { BotActionShutdown(); }

    // Ends a frame: the bits are read before the reset, which clears them and leaves
    // BOTACT_JUMPEDLASTFRAME behind if the frame had a jump.
    static int FrameBits() {
        const int bits = BotActionGetInput(BOT, 0.1f).actionBits;
        BotActionResetInput(BOT);
        return bits;
    }
};

TEST_F(Actions, AJumpIsHeldBackInTheFrameAfterOne) {
    BotActionJump(BOT);
    EXPECT_EQ(FrameBits(), BOTACT_JUMP);

    // Both kinds of jump are refused here, so only the marker remains. As this frame holds no
    // jump, the next one may jump again.
    BotActionJump(BOT);
    BotActionDelayedJump(BOT);
    EXPECT_EQ(FrameBits(), BOTACT_JUMPEDLASTFRAME);

    BotActionJump(BOT);
    EXPECT_EQ(FrameBits(), BOTACT_JUMP);

    // A jump given as a flag is never held back, and a delayed jump holds back no jump.
    BotActionAddFlags(BOT, BOTACT_JUMP);
    // The marker comes from the jump in the frame before, the jump bit from the flag just added.
    // The flagged jump leaves a marker in turn, which the next read shows alone.
    EXPECT_EQ(FrameBits(), BOTACT_JUMPEDLASTFRAME | BOTACT_JUMP);
    EXPECT_EQ(FrameBits(), BOTACT_JUMPEDLASTFRAME);
    BotActionDelayedJump(BOT);
    EXPECT_EQ(FrameBits(), BOTACT_DELAYEDJUMP);
    BotActionJump(BOT);
    EXPECT_EQ(FrameBits(), BOTACT_JUMP);
}

TEST_F(Actions, EachActionSetsItsBit) {
    const std::pair<void (*)(int), int> ACTIONS[] = {
        {BotActionGesture, BOTACT_GESTURE},     {BotActionTalk, BOTACT_TALK},
        {BotActionAttack, BOTACT_ATTACK},       {BotActionUse, BOTACT_USE},
        {BotActionRespawn, BOTACT_RESPAWN},     {BotActionMoveUp, BOTACT_MOVEUP},
        {BotActionMoveDown, BOTACT_MOVEDOWN},   {BotActionMoveForward, BOTACT_MOVEFORWARD},
        {BotActionMoveBack, BOTACT_MOVEBACK},   {BotActionMoveLeft, BOTACT_MOVELEFT},
        {BotActionMoveRight, BOTACT_MOVERIGHT}, {BotActionCrouch, BOTACT_CROUCH},
        {BotActionWalk, BOTACT_WALK},
    };
    // Comparing the whole value, not just testing the bit, also proves that the action sets
    // nothing else and that nothing is left from the round before.
    for (const auto& [action, bit] : ACTIONS) {
        action(BOT);
        EXPECT_EQ(FrameBits(), bit);
    }
}

TEST_F(Actions, AResetKeepsTheViewAndTheWeaponButNotTheMove) {
    BotActionView(BOT, {10, 20, 0});
    BotActionSelectWeapon(BOT, 5);
    BotActionMove(BOT, {1, 0, 0}, 1000);
    const bot_input_t first = BotActionGetInput(BOT, 0.05f);
    EXPECT_EQ(first.thinkSeconds, 0.05f);
    // Asked for 1000, the record holds 400, the limit in either direction.
    EXPECT_EQ(first.moveSpeed, 400);
    EXPECT_EQ(first.moveDir, (vector3_t{1, 0, 0}));

    BotActionResetInput(BOT);
    const bot_input_t second = BotActionGetInput(BOT, 0.1f);
    EXPECT_EQ(second.moveSpeed, 0);
    EXPECT_EQ(second.moveDir, (vector3_t{}));
    EXPECT_EQ(second.viewAngles, (vector3_t{10, 20, 0}));
    EXPECT_EQ(second.weaponNum, 5);

    // NaN compares false with everything, so it could slip through a careless clamp; here it must
    // end at the lower bound, -400.
    const std::pair<float, float> SPEEDS[] = {{-1000, -400}, {250, 250}, {std::nanf(""), -400}};
    for (const auto& [given, kept] : SPEEDS) {
        BotActionMove(BOT, {}, given);
        EXPECT_EQ(BotActionGetInput(BOT, 0).moveSpeed, kept) << given;
    }
}

TEST_F(Actions, CommandsRunForTheClient) {
    BotActionSay(BOT, "hello there");
    BotActionSayTeam(BOT, "cover me");
    BotActionCommand(BOT, "kill");
    EXPECT_THAT(commands, testing::ElementsAre("2 say hello there", "2 say_team cover me", "2 kill"));
}

TEST_F(Actions, ClientsWithoutARecordAreLeftAlone) {
    // Valid clients are 0 to 3, so these are one below, one above and one far outside. Reading
    // gives a zeroed input, without even the think time of 1 that was passed.
    for (const int client : {-1, CLIENTS, 1 << 30}) {
        BotActionAttack(client);
        BotActionMove(client, {1, 0, 0}, 100);
        BotActionSay(client, "nobody");
        BotActionResetInput(client);
        const bot_input_t input = BotActionGetInput(client, 1);
        EXPECT_EQ(input.actionBits, 0);
        EXPECT_EQ(input.thinkSeconds, 0);
    }
    EXPECT_THAT(commands, testing::IsEmpty());

    // After this no client has a record, BOT included. TearDown shuts down a second time, so a
    // repeated shutdown has to be harmless.
    BotActionShutdown();
    BotActionJump(BOT);
    EXPECT_EQ(BotActionGetInput(BOT, 1).actionBits, 0);
}

}  // namespace
