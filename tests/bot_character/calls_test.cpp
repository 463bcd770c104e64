/*
 * Drives the bot system calls as a game module would, through a Puppet that holds the module's
 * memory. Arguments are 32-bit words: plain numbers, the bits of floats, or addresses that
 * game.Put returns. Results come back as the call's value or are read from that memory with
 * game.At. The fixture writes the character and chat files that the tests load.
 */
#include <gmock/gmock.h>

#include <bit>
#include <cstring>
#include <set>

#include "abi/bot_chat.h"
#include "abi/bot_weapon.h"
#include "base/bytes.h"
#include "base/text.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/variables.h"
#include "course/course.h"
#include "filesystem/files.h"
#include "game_host/puppet.h"

namespace {

using enum gameSyscall_t;
using testing::HasSubstr;

using buffer_t = std::array<char, MAX_MESSAGE_SIZE>;

// Matches the number that opens the block in grow.c, so its synonyms apply.
constexpr int CONTEXT_NORMAL = 1;

void WriteBotFile(const char* name, std::string_view text) {
    FS_WriteFile(Str_FormatTemp("botfiles/%s", name), Bytes_OfText(text));
}

// The module's side of characters and chat, through its system calls.
class BotCalls : public testing::Test {
protected:
    // The members declared below are built before this body runs, so the puppet exists when the
    // files are written.
    BotCalls() {
        WriteBotFile("bots/default_c.c", "skill 1 { 1 1.5 } skill 4 { 1 4.5 } skill 5 { 1 5.5 }");
        WriteBotFile("bots/ann_c.c", "skill 1 { 2 \"ann\" 3 10.0 } skill 4 { 3 40.0 }");
        WriteBotFile("bots/ann_t.c", "chat \"ann\" { type \"hello\" { \"hi \", 0, \"!\"; } }");
    }
    ~BotCalls() override {
        BotShutdownChat();
        BotFreeAllCharacters();
    }

    std::string ErrorOf(gameSyscall_t call, const std::vector<int32_t>& arguments) {
        return Test_ErrorOf([&] { game.Call(call, arguments); });
    }
    std::string Text(int32_t address) { return &game.At<char>(address); }
    // Floats cross as their bits; a conversion by value would turn 2.5 into 2.
    static int32_t Float(float value) { return std::bit_cast<int32_t>(value); }
    float FloatResult(gameSyscall_t call, std::initializer_list<int32_t> arguments) {
        return std::bit_cast<float>(static_cast<int32_t>(game.Call(call, arguments)));
    }

    Puppet game{Course_Scene()};
    // Must stay declared after game, which is built first and provides the memory.
    const int32_t buffer = game.Put(buffer_t{});
};

TEST_F(BotCalls, CharactersAnswerWithTheirTypes) {
    // Skill 2.5 lies halfway between the blocks for 1 and 4, so characteristic 3 is 10 + 0.5 * 30
    // = 25.
    const int32_t handle =
        static_cast<int32_t>(game.Call(trap_BotLoadCharacterAtSkill, {game.Put("bots/ann_c.c"), Float(2.5f)}));
    ASSERT_NE(handle, 0);
    EXPECT_FLOAT_EQ(FloatResult(trap_BotCharacteristicAsFloat, {handle, 3}), 25);
    // Ann's file has no characteristic 1. The default's gives 1.5 + 0.5 * 3 = 3, which is clamped
    // to 2.
    EXPECT_FLOAT_EQ(FloatResult(trap_BotCharacteristicClampedFloat, {handle, 1, Float(0), Float(2)}), 2);
    EXPECT_EQ(game.Call(trap_BotCharacteristicClampedInteger, {handle, 3, -5, 20}), 20);
    EXPECT_EQ(game.Call(trap_BotCharacteristicAsInteger, {handle, 1}), 3);
    // Room for three bytes holds two letters and the terminator.
    game.Call(trap_BotCharacteristicAsString, {handle, 2, buffer, 3});
    EXPECT_EQ(Text(buffer), "an");
    EXPECT_THAT(ErrorOf(trap_BotCharacteristicAsString, {handle, 2, game.DataSize() - 4, 8}),
                HasSubstr("bypass data segment"));
    game.Call(trap_BotReleaseCharacter, {handle});
}

// Deliberate, see docs/choices.md: a module's synonyms may grow its text to 256 bytes.
TEST_F(BotCalls, ChatTextsAreChangedInTheModulesMemory) {
    const int32_t text = game.Put("  many   blanks ");
    game.Call(trap_BotCollapseWhiteSpace, {text});
    EXPECT_EQ(Text(text), "many blanks");
    EXPECT_EQ(game.Call(trap_BotFindSubstring, {text, game.Put("BLANK"), 0}), 5);

    // Synonyms grow a short text up to a message's room, and the end of the module's memory cuts it sooner.
    WriteBotFile("grow.c", R"(1 { [("everyone", 1), ("u", 0)] })");
    BotLibVarAssign("synfile", "grow.c");
    ASSERT_EQ(BotSetupChat(), BOTLIB_ERR_NONE);
    // Eighty times "u ", with the last element left as terminator. Expanding every other "u" would
    // need 440 characters, more than a message holds.
    std::array<char, 161> shorthand = {};
    for (size_t i = 0; i + 1 < shorthand.size(); ++i) shorthand[i] = i % 2 == 0 ? 'u' : ' ';
    const int32_t grown = game.Put(shorthand);
    game.Put(std::array<char, MAX_MESSAGE_SIZE>{});  // the room that it grows into
    game.Call(trap_BotNormalizeSynonyms, {grown, CONTEXT_NORMAL});
    EXPECT_EQ(Text(grown).size(), size_t{MAX_MESSAGE_SIZE - 1});
    EXPECT_TRUE(Text(grown).starts_with("everyone u everyone")) << Text(grown);  // each search skips one

    // Twenty bytes remain. The full "everyone u everyone" would need all of them with its
    // terminator, but the result stops one character earlier and leaves the region's last byte
    // alone.
    const int32_t last = game.DataSize() - 20;
    constexpr char few[] = "u u u";
    std::ranges::copy(few, &game.At<char>(last));
    game.Call(trap_BotNormalizeSynonyms, {last, CONTEXT_NORMAL});
    EXPECT_EQ(Text(last), "everyone u everyon");
    // The variable belongs to the library and the fixture does not reset it, so later tests would
    // otherwise read grow.c.
    BotLibVarAssign("synfile", "syn.c");

    bot_match_t match = {};
    std::strcpy(match.matchText, "text");
    // Offset plus length overflows 32 bits. The copy still has to stop where the text ends, two
    // characters on.
    match.variables[0] = {.varOffset = 2, .varLength = 0x7fffffff};
    game.Call(trap_BotMatchVariable, {game.Put(match), 0, buffer, 8});
    EXPECT_EQ(Text(buffer), "xt");

    const int32_t state = static_cast<int32_t>(game.Call(trap_BotCreateChatState));
    game.Call(trap_BotSetChatNameAndClient, {state, game.Put("Ann"), 0});
    ASSERT_EQ(game.Call(trap_BotLoadInitialChats, {state, game.Put("bots/ann_t.c"), game.Put("ann")}), 0);
    EXPECT_EQ(game.Call(trap_BotCountInitialChats, {state, game.Put("hello")}), 1);
    // "Bob" is variable 0, which the chat line names between its two strings, giving "hi Bob!"
    // with 7 characters.
    game.Call(trap_BotPickInitialChat, {state, game.Put("hello"), 1, game.Put("Bob"), 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(game.Call(trap_BotChatMessageLength, {state}), 7);
    game.Call(trap_BotTakeChatMessage, {state, buffer, 256});
    EXPECT_EQ(Text(buffer), "hi Bob!");
    EXPECT_EQ(game.Call(trap_BotPickReplyChat, {state, buffer, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    game.Call(trap_BotDestroyChatState, {state});
}

TEST_F(BotCalls, WeaponsAndBreedingReadTheModulesArrays) {
    // An inventory at the end of the module's memory is read as far as it goes.
    EXPECT_EQ(game.Call(trap_BotChooseFightWeapon, {1, game.DataSize() - 8}), 0);
    // No weapon state exists yet, so this shows that the range is checked first.
    EXPECT_THAT(ErrorOf(trap_BotCopyWeaponInfo, {1, 1, game.DataSize() - 100}), HasSubstr("bypass data segment"));
    EXPECT_EQ(game.Call(trap_BotCreateWeaponState), 1);
    game.Call(trap_BotDestroyWeaponState, {1});

    const int32_t rankings = game.Put(std::array<float, 4>{4, -1, 2, 1});
    const int32_t picks = game.Put(std::array<int32_t, 3>{});
    // The three results go to consecutive 4-byte elements. Entry 1 has a negative ranking and is
    // not chosen; the set comparison also proves that the other three are picked once each.
    ASSERT_EQ(game.Call(trap_GeneticParentsAndChildSelection, {4, rankings, picks, picks + 4, picks + 8}), 1);
    const auto& chosen = game.At<std::array<int32_t, 3>>(picks);
    EXPECT_EQ(std::set(chosen.begin(), chosen.end()), (std::set{0, 2, 3}));
    // A count far beyond the array is refused with 0 instead of being read.
    EXPECT_EQ(game.Call(trap_GeneticParentsAndChildSelection, {100000, rankings, picks, picks + 4, picks + 8}), 0);
}

}  // namespace
