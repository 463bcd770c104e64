/*
 * Runs the bot files of the sample game through the library from start to end: weapons and chat
 * are set up, a character is loaded, and its characteristics name the weight and chat files to
 * load next. The output must stay free of errors, and the loaded chats must answer a few typical
 * lines.
 */
#include <gmock/gmock.h>

#include "base/text.h"
#include "bot_character/bot_files.h"
#include "bot_character/sample_botfiles.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/weapons.h"

using testing::HasSubstr;
using testing::Not;

namespace {

constexpr int CONTEXT_NORMAL = 1;

// Only registers the files. The test does the setup itself, so the output of every step is still
// there to be searched for errors.
struct SampleBots : testing::Test {
    BotFiles files;

    SampleBots() {
        for (const auto& [name, text] : SAMPLE_BOTFILES) files.core.AddFile(name, text);
    }

    std::string Characteristic(int handle, int index) {
        std::array<char, 64> text = {};
        BotCharacteristicAsString(handle, index, text);
        return text.data();
    }
};

TEST_F(SampleBots, LoadWithoutAnError) {
    ASSERT_FALSE(SAMPLE_BOTFILES.empty());
    EXPECT_EQ(BotSetupWeapons(), BOTLIB_ERR_NONE);
    EXPECT_EQ(BotSetupChat(), BOTLIB_ERR_NONE);
    const int character = BotLoadCharacterAtSkill("bots/runner_c.c", 3);
    ASSERT_NE(character, 0);
    EXPECT_EQ(Characteristic(character, 0), "Runner");

    const int weapons = BotCreateWeaponState();
    // Characteristic 5 holds the name of the weapon weight file, 2 that of the chat file and 3 the
    // chat inside it. A wrong entry in the character file thus fails here.
    EXPECT_EQ(BotLoadWeaponWeights(weapons, Characteristic(character, 5).c_str()), BOTLIB_ERR_NONE);
    const int chat = BotCreateChatState();
    BotSetChatNameAndClient(chat, Characteristic(character, 0).c_str(), 0);
    EXPECT_EQ(BotLoadInitialChats(chat, Characteristic(character, 2).c_str(), Characteristic(character, 3).c_str()),
              BOTLIB_ERR_NONE);

    const std::string output = Test_TakeOutput();
    EXPECT_THAT(output, Not(HasSubstr("Error"))) << output;
    EXPECT_THAT(output, HasSubstr("loaded rchat.c"));

    // Some problems appear only when a message is expanded, so the output is searched again after
    // a pick.
    BotPickInitialChat(chat, "finish", CONTEXT_NORMAL, {});
    EXPECT_THAT(Test_TakeOutput(), Not(HasSubstr("Error")));
    EXPECT_GT(BotChatMessageLength(chat), 0);
    EXPECT_TRUE(BotPickReplyChat(chat, "Runner finished in 12.500", CONTEXT_NORMAL, 0, {}));
    std::array<char, MAX_MESSAGE_SIZE> reply = {};
    BotTakeChatMessage(chat, reply);
    EXPECT_THAT(reply.data(), testing::EndsWith(", Runner!"));

    // A question that names the bot is answered with the word that it asks about.
    EXPECT_FALSE(BotPickReplyChat(chat, "console: Ann, how is the wheel?", CONTEXT_NORMAL, 0, {}));
    EXPECT_TRUE(BotPickReplyChat(chat, "console: Runner, how is the wheel?", CONTEXT_NORMAL, 0, {}));
    BotTakeChatMessage(chat, reply);
    EXPECT_STREQ(reply.data(), "the wheel turns well, thank you");
}

}  // namespace
