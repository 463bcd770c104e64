/*
 * Tests the chat part of the bot library through its public calls, on small script files that a
 * fixture registers. The fixture sets up the chat tables, creates one chat state for a bot named
 * Ann on client 2 and loads its initial chats. The tests then pick a message into that state, take
 * or send it, and compare the text, the printed output or the bot commands. The table files are
 * read during setup, so a test that changes one has to run the setup again before it looks at the
 * output.
 */
#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <set>

#include "base/text.h"
#include "bot_character/bot_files.h"
#include "botlib/aas/world.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/chat_text.h"
#include "botlib/variables.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

constexpr int CONTEXT_NORMAL = 1;
constexpr int CONTEXT_NAMES = 2;

// Annabel is replaced under context 1 although its own block says 2, because a nested block also
// belongs to the contexts around it. Context 4 reaches neither group. The first entry of a group
// is the form that the others are normalized to.
constexpr std::string_view SYNONYMS = R"(
1 {
    [("you", 1), ("u", 0), ("ya", 0)]
    2 {
        [("Annabel", 1), ("ann", 0)]
    }
}
)";

// The chats below refer to these names without quotes. The entry loop consists only of itself, so
// its expansion ends only at the limit of the library.
constexpr std::string_view RANDOM_STRINGS = R"(
self = { "the bot"; }
loop = { loop; }
greeting = { "hello"; "hey"; }
)";

// The number before the block is its context, and the pair after each template is the type and
// subtype reported for a match. Bare numbers inside a template are variables that capture the text
// around the fixed strings.
constexpr std::string_view MATCH_TEMPLATES = R"(
1 {
    0, " says ", 1 = (3, 4);
    "hello", 0 = (5, 0);
}
)";

// The number after the keys is a priority: both fight entries match the same line, and 5 wins over
// 3. A key with & must be present and one with ! must be absent. The template in parentheses
// captures variable 0, which the reply then repeats.
constexpr std::string_view REPLY_CHATS = R"(
[&name, "hello"] = 3 { "hello to u too"; }
[!name, "bye"] = 2 { "see you"; }
["fight"] = 3 { "three"; }
["fight"] = 5 { "five"; }
[("I am ", 0)] = 4 { "nice to meet you, ", 0, ", I am ", self; }
)";

// The two ann blocks act as one chat: the type late of the second is found beside the greetings of
// the first. The tilde in quiet is dropped when the message is sent.
constexpr std::string_view INITIAL_CHATS = R"(
chat "ann" {
    type "greeting" { "one"; "two"; "three"; }
    type "insult" { "u ", 0, " are slow"; }
    type "loop" { loop; }
    type "quiet" { "hi~there"; }
}
chat "bob" { type "greeting" { "bob!"; } }
chat "ann" { type "late" { "again"; } }
)";

// GoogleTest builds a new fixture object for each test, so a test may overwrite a file or shut
// chat down: the constructor adds the files anew and SetUp reads them again.
struct Chat : testing::Test {
    BotFiles files;
    // Handle 0 refers to no state; the library reports it as out of range.
    int state = 0;

    Chat() {
        files.Add("syn.c", SYNONYMS);
        files.Add("rnd.c", RANDOM_STRINGS);
        files.Add("match.c", MATCH_TEMPLATES);
        files.Add("rchat.c", REPLY_CHATS);
        files.Add("bots/ann_t.c", INITIAL_CHATS);
    }

    // The ASSERT macros return from the function they stand in, which a constructor does not
    // allow, so the checked part of the setup is here.
    void SetUp() override {
        ASSERT_EQ(BotSetupChat(), BOTLIB_ERR_NONE);
        const std::string output = Test_TakeOutput();
        for (const char* file : {"syn.c", "rnd.c", "match.c", "rchat.c"})
            ASSERT_THAT(output, HasSubstr(Str_Format("loaded %s", file))) << output;
        state = BotCreateChatState();
        BotSetChatNameAndClient(state, "Ann", 2);
        // The file calls the chat ann, so this load works only because chat names are compared
        // without regard to case. It also puts the chat in the cache that
        // InitialChatsAreLoadedOnce counts on.
        ASSERT_EQ(BotLoadInitialChats(state, "bots/ann_t.c", "ANN"), BOTLIB_ERR_NONE);
        // Drops the messages of the setup, so that a test sees only the output it causes itself.
        Test_TakeOutput();
    }

    // The zeroed buffer is read up to its first terminator, so a state without a message gives an
    // empty string.
    std::string Take() const {
        std::array<char, MAX_MESSAGE_SIZE> text = {};
        BotTakeChatMessage(state, text);
        return text.data();
    }

    std::string Variable(const bot_match_t& match, int variable) const {
        std::array<char, MAX_MESSAGE_SIZE> text = {};
        BotMatchVariable(match, variable, text);
        return text.data();
    }
};

TEST_F(Chat, TextHelpers) {
    const std::pair<std::string, std::string> blanks[] = {
        {"  a   b  c  ", "a b c"}, {"x!!y", "x y"}, {"", ""}, {"\x80 \x01", ""}, {"a-b (c)?", "a-b (c)?"}};
    // The pairs are copied, as the text is collapsed in place. The string object keeps its old
    // size while the terminator moves forward, which is why the comparison uses C strings.
    for (auto [text, collapsed] : blanks) {
        BotCollapseWhiteSpace(text.data());
        EXPECT_STREQ(text.c_str(), collapsed.c_str());
    }

    EXPECT_EQ(BotFindSubstring("hi bob", "BOB", false), 3);
    EXPECT_EQ(BotFindSubstring("hi bob", "BOB", true), -1);
    // An empty search string is found at the start, while null text gives -1 like a miss.
    EXPECT_EQ(BotFindSubstring("hi", "", true), 0);
    EXPECT_EQ(BotFindSubstring("hi", "hi!", false), -1);
    EXPECT_EQ(BotFindSubstring(nullptr, "a", false), -1);

    const std::tuple<const char*, const char*, size_t> words[] = {
        {"hi bob!", "bob", 3},
        {"hi, bob", "bob", std::string::npos},
        {"bobby", "bob", std::string::npos},
        {"Bob.", "bob", 0},
        {"a.b", "b", 2},
        {"ab", "", std::string::npos},
    };
    // A word may follow a single separator, as in "a.b" at 2, but the comma and space in "hi, bob"
    // hide it. "bobby" fails because the word must also end there.
    for (const auto& [text, word, at] : words) EXPECT_EQ(Chat_FindWord(text, word, false), at) << text;
}

TEST_F(Chat, LinesMatchTemplates) {
    bot_match_t match = {};
    ASSERT_TRUE(BotMatchMessage("ann says hi there\n", match, CONTEXT_NORMAL));
    EXPECT_EQ(std::pair(match.matchType, match.matchSubtype), std::pair(3, 4));
    EXPECT_EQ(Variable(match, 0), "ann");
    EXPECT_EQ(Variable(match, 1), "hi there");
    // Variables run from 0 to 7, so 8 is the first index that is refused, with a message and an
    // empty result.
    EXPECT_EQ(Variable(match, 8), "");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("BotMatchVariable: variable out of range"));

    // A template that opens with a fixed string has to match from the start of the line: "hello"
    // in the middle is not enough.
    EXPECT_FALSE(BotMatchMessage("say hello bob", match, CONTEXT_NORMAL));
    EXPECT_FALSE(BotMatchMessage("ann says hi", match, CONTEXT_NAMES));
    ASSERT_TRUE(BotMatchMessage("Hello bob", match, CONTEXT_NORMAL));
    // The captured text keeps the space after "hello"; nothing is trimmed.
    EXPECT_EQ(Variable(match, 0), " bob");

    // A variable that starts beyond what its offset can hold stays unset.
    ASSERT_TRUE(BotMatchMessage((std::string(130, 'x') + " says hi").c_str(), match, CONTEXT_NORMAL));
    EXPECT_EQ(Variable(match, 0).size(), 130u);
    EXPECT_EQ(Variable(match, 1), "");

    // The game module may hand in any record.
    match = {};
    std::strcpy(match.matchText, "short");
    match.variables[0] = {.varOffset = 3, .varLength = 1000};
    match.variables[1] = {.varOffset = 100, .varLength = 2};
    match.variables[2] = {.varOffset = -5, .varLength = 2};
    // The length is cut to what the text holds: from offset 3 of "short" only "rt" is left. An
    // offset beyond the terminator or below zero yields nothing.
    EXPECT_EQ(Variable(match, 0), "rt");
    EXPECT_EQ(Variable(match, 1), "");
    EXPECT_EQ(Variable(match, 2), "");
}

// Deliberate, see docs/choices.md: replacement stops at 255 characters.
TEST_F(Chat, SynonymsAreNormalizedWithinTheRoomOfAMessage) {
    std::array<char, MAX_MESSAGE_SIZE> text = {};
    Y_strncpyz(text, "u and ya and you, ann");
    BotNormalizeSynonyms(text, CONTEXT_NORMAL);
    EXPECT_STREQ(text.data(), "you and you and you, ann");  // a word after a comma and a space is missed
    Y_strncpyz(text, "ann or Annabel");
    BotNormalizeSynonyms(text, CONTEXT_NORMAL);
    // The "Ann" inside Annabel is not a whole word, so the second name is not expanded again.
    EXPECT_STREQ(text.data(), "Annabel or Annabel");
    Y_strncpyz(text, "u and ann");
    BotNormalizeSynonyms(text, 4);
    EXPECT_STREQ(text.data(), "u and ann");

    std::string many;
    while (many.size() < 250) many += "u ";
    Y_strncpyz(text, many);
    BotNormalizeSynonyms(text, CONTEXT_NORMAL);
    // Each replacement adds two characters: 250 grows to 252 and 254, and the third is cut at 255.
    // An odd length can come only from that cut.
    EXPECT_EQ(std::strlen(text.data()), MAX_MESSAGE_LENGTH);
    EXPECT_TRUE(std::string_view{text.data()}.starts_with("you u you u")) << text.data();  // each search skips one
}

TEST_F(Chat, BadTablesStayEmpty) {
    // Each case names the library variable to redirect, the broken text and the message it must
    // cause. In the case with "a" | "", the empty alternative would let variables 0 and 1 touch,
    // so it is refused like two variables in a row.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"synfile", "1 [(\"a\", 1), (\"b\", 1)]", "expected {, found ["},
        {"synfile", "[(\"a\", 1)]", "synonym must have at least two entries"},
        {"synfile", "[(\"\", 1), (\"b\", 1)]", "empty string"},
        {"synfile", "}", "too many }"},
        {"synfile", "1 { [(\"a\", 1), (\"b\", 1)]", "missing }"},
        {"synfile", "; ", "unexpected ;"},
        {"rndfile", "\"x\" = { \"a\"; }", "unknown random \"x\""},
        {"rndfile", "x = { 1.5; }", "unknown message component 1.5"},
        {"matchfile", "x { }", "expected integer, found x"},
        {"matchfile", "1 { 8 = (1, 1); }", "can't have more than 8 match variables"},
        {"matchfile", "1 { 0, 1 = (1, 1); }", "not allowed to have adjacent variables"},
        {"matchfile", "1 { 0, \"a\" | \"\", 1 = (1, 1); }", "not allowed to have adjacent variables"},
        {"matchfile", "1 { name = (1, 1); }", "invalid token name"},
    };
    // SetUp has already loaded good tables; they have to go before the bad files are read.
    BotShutdownChat();
    for (const auto& [variable, text, message] : cases) {
        files.Add("bad.c", text);
        BotLibVarAssign(variable, "bad.c");
        BotSetupChat();
        const std::string output = Test_TakeOutput();
        EXPECT_THAT(output, HasSubstr(message)) << text;
        EXPECT_THAT(output, Not(HasSubstr("loaded bad.c"))) << text;
        // All three variables are put back, whichever was changed, so that the next case fails
        // only in its own table.
        BotLibVarAssign("synfile", "syn.c");
        BotLibVarAssign("rndfile", "rnd.c");
        BotLibVarAssign("matchfile", "match.c");
        BotShutdownChat();
    }

    std::string deep;
    for (int i = 0; i < 32; ++i) deep += "1 { ";
    files.Add("bad.c", deep);
    BotLibVarAssign("synfile", "bad.c");
    BotSetupChat();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("more than 32 context levels"));

    // Each string fits into a message by itself, but together they make 200 + 60 = 260 characters,
    // above the limit of 255.
    files.Add("long.c", "x = { \"" + std::string(200, 'a') + "\", \"" + std::string(60, 'b') + "\"; }");
    BotLibVarAssign("rndfile", "long.c");
    BotSetupChat();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("chat message too long"));
}

TEST_F(Chat, InitialChatsRestAfterTheyAreSaid) {
    EXPECT_EQ(BotCountInitialChats(state, "GREETING"), 3);
    EXPECT_EQ(BotCountInitialChats(state, "late"), 1);
    EXPECT_EQ(BotCountInitialChats(state, "farewell"), 0);

    std::set<std::string> said;
    std::string first;
    // A message that was just said rests, so three picks at times 0, 1 and 2 must go through all
    // three greetings, in random order.
    for (int second = 0; second < 3; ++second) {
        aas.time = static_cast<float>(second);
        BotPickInitialChat(state, "greeting", CONTEXT_NORMAL, {});
        said.insert(Take());
        // After the first pick the set holds one entry, which makes its beginning the message said
        // first.
        if (first.empty()) first = *said.begin();
    }
    EXPECT_EQ(said, (std::set<std::string>{"one", "two", "three"}));
    aas.time = 3;
    BotPickInitialChat(state, "greeting", CONTEXT_NORMAL, {});
    // With all greetings resting, the pick falls back to the one that was said longest ago instead
    // of staying silent.
    EXPECT_EQ(Take(), first);
    aas.time = 30;
    BotPickInitialChat(state, "greeting", CONTEXT_NORMAL, {});
    EXPECT_NE(Take(), "");

    // The arguments fill the numbered variables, here 0 with Bob; the null entry is accepted. The
    // "u" of the chat becomes "you" through the synonyms.
    BotPickInitialChat(state, "insult", CONTEXT_NORMAL, {"Bob", nullptr, "unused"});
    EXPECT_EQ(Take(), "you Bob are slow");
    BotPickInitialChat(state, "farewell", CONTEXT_NORMAL, {});
    EXPECT_EQ(BotChatMessageLength(state), 0);
}

TEST_F(Chat, RepliesAnswerWhatWasHeard) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"hello ann", GENDER_NEUTER, "hello to you too"},
        {"hello bob", GENDER_NEUTER, ""},
        {"bye ann", GENDER_NEUTER, ""},
        {"bye bob", GENDER_NEUTER, "see you"},
        {"fight me", GENDER_NEUTER, "five"},
        {"I am Carl", GENDER_NEUTER, "nice to meet you, Carl, I am the bot"},
        {"nothing to say", GENDER_NEUTER, ""},
    };
    // Every case uses the same state, so an expected empty text also proves that the reply of the
    // case before does not linger. The pick must report a reply exactly when there is one.
    for (const auto& [heard, gender, reply] : cases) {
        BotSetChatGender(state, gender);
        EXPECT_EQ(BotPickReplyChat(state, heard, CONTEXT_NORMAL, 0, {}), *reply != '\0') << heard;
        EXPECT_EQ(Take(), reply) << heard;
    }

    // A heard line longer than a message is cut, and so is what is said of it.
    const std::string longName(300, 'n');
    EXPECT_TRUE(BotPickReplyChat(state, ("I am " + longName).c_str(), CONTEXT_NORMAL, 0, {}));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("too long"));
    EXPECT_LE(BotChatMessageLength(state), static_cast<int>(MAX_MESSAGE_LENGTH));
}

TEST_F(Chat, ReplyFilesAreChecked) {
    // These entries are questionable but readable: they cause warnings and the file still counts
    // as loaded. In the third, "c" alone can select the reply, and then variable 0 has no value.
    // In the fourth, the template has no variable in which zz could occur.
    files.Add("rchat.c", R"(
[!name] = 1 { "x"; }
["a", !"bc"] = 1 { "x"; }
[("a ", 0, " b"), "c"] = 1 { "x"; }
[&"zz", ("a", "b")] = 1 { "x"; }
)");
    BotShutdownChat();
    BotSetupChat();
    const std::string output = Test_TakeOutput();
    EXPECT_THAT(output, HasSubstr("all keys have a & or ! prefix"));
    EXPECT_THAT(output, HasSubstr("variables from the match template(s) could be invalid"));
    EXPECT_THAT(output, HasSubstr("does not leave space for the key zz with the & prefix"));
    EXPECT_THAT(output, HasSubstr("loaded rchat.c"));

    files.Add("rchat.c", "(\"a\") = 1 { \"x\"; }");
    BotShutdownChat();
    BotSetupChat();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("expected [, found ("));
}

// Deliberate, see docs/choices.md: an unknown reply-chat key is a source error.
TEST_F(Chat, AnUnknownReplyKeyIsAnError) {
    files.Add("rchat.c", "[name, tall] = 1 { \"x\"; }");
    BotShutdownChat();
    BotSetupChat();
    const std::string output = Test_TakeOutput();
    EXPECT_THAT(output, HasSubstr("unknown reply chat key tall"));
    EXPECT_THAT(output, Not(HasSubstr("loaded rchat.c")));
}

TEST_F(Chat, SelfReferringRandomStringsStop) {
    BotPickInitialChat(state, "loop", CONTEXT_NORMAL, {});
    const std::string output = Test_TakeOutput();
    EXPECT_THAT(output, HasSubstr("too many expansions in chat message"));
}

TEST_F(Chat, MessagesAreSentAsCommandsOfTheBot) {
    BotPickInitialChat(state, "quiet", CONTEXT_NORMAL, {});
    BotSendChatMessage(state, 3, CHATSEND_TELL);
    // Sending empties the state, so this second call adds no command: four sends give three
    // commands below.
    BotSendChatMessage(state, 3, CHATSEND_TELL);
    BotPickInitialChat(state, "quiet", CONTEXT_NORMAL, {});
    BotSendChatMessage(state, 3, CHATSEND_TEAM);
    aas.time = 100;
    BotPickInitialChat(state, "quiet", CONTEXT_NORMAL, {});
    // A destination that is none of the known values is sent as a plain say.
    BotSendChatMessage(state, 3, 9);
    EXPECT_THAT(Test_TakeBotCommands(), ElementsAre("2: tell 3 hithere", "2: say_team hithere", "2: say hithere"));

    // With this variable set, the message is printed instead of being handed to the server as a
    // command.
    BotLibVarAssign("bot_testichat", "1");
    BotPickInitialChat(state, "quiet", CONTEXT_NORMAL, {});
    BotSendChatMessage(state, 3, CHATSEND_ALL);
    EXPECT_THAT(Test_TakeBotCommands(), IsEmpty());
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("hithere\n"));
}

TEST_F(Chat, InitialChatsAreLoadedOnce) {
    const int other = BotCreateChatState();
    EXPECT_EQ(BotLoadInitialChats(other, "bots/ann_t.c", "ANN"), BOTLIB_ERR_NONE);
    EXPECT_EQ(BotLoadInitialChats(other, "bots/ann_t.c", "bob"), BOTLIB_ERR_NONE);
    EXPECT_EQ(BotLoadInitialChats(other, "bots/ann_t.c", "ANN"), BOTLIB_ERR_NONE);
    const std::string output = Test_TakeOutput();
    // SetUp loaded ANN for the other state, so these loads must come from the cache without a new
    // message.
    EXPECT_THAT(output, Not(HasSubstr("loaded ANN from")));
    EXPECT_THAT(output, HasSubstr("loaded bob from bots/ann_t.c"));

    EXPECT_EQ(BotLoadInitialChats(other, "bots/ann_t.c", "carl"), BOTLIB_ERR_INITIALCHATS);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("couldn't find chat carl in bots/ann_t.c"));
    // The failed load has also removed the chats this state held before.
    EXPECT_EQ(BotCountInitialChats(other, "greeting"), 0);

    // Chats read while characters were reloaded belong to their state alone; the cached ones live on.
    BotLibVarAssign("bot_reloadcharacters", "1");
    EXPECT_EQ(BotLoadInitialChats(other, "bots/ann_t.c", "ANN"), BOTLIB_ERR_NONE);
    BotDestroyChatState(other);
    BotLibVarAssign("bot_reloadcharacters", "0");
    EXPECT_EQ(BotCountInitialChats(state, "greeting"), 3);
}

TEST_F(Chat, ConsoleMessagesQueueInOrder) {
    bot_consolemessage_t message = {};
    // A peek returns the handle of the oldest message, or 0 when the queue is empty; handles
    // therefore start at 1.
    EXPECT_EQ(BotPeekConsoleMessage(state, message), 0);
    BotAppendConsoleMessage(state, 7, "first");
    BotAppendConsoleMessage(state, 8, std::string(300, 'x').c_str());
    EXPECT_EQ(BotCountConsoleMessages(state), 2);
    ASSERT_EQ(BotPeekConsoleMessage(state, message), 1);
    EXPECT_EQ(std::tuple(message.msgType, std::string(message.msgText)), std::tuple(7, std::string("first")));
    BotDeleteConsoleMessage(state, 1);
    ASSERT_EQ(BotPeekConsoleMessage(state, message), 2);
    EXPECT_EQ(std::strlen(message.msgText), MAX_MESSAGE_LENGTH);
    BotDeleteConsoleMessage(state, 2);

    // Handles 1 and 2 are used up, so each round gets handle i and the last one 8192. The next
    // message starts over at 1, since 0 means an empty queue.
    for (int i = 3; i <= 8192; ++i) {
        BotAppendConsoleMessage(state, 0, "again");
        BotDeleteConsoleMessage(state, BotPeekConsoleMessage(state, message));
    }
    EXPECT_EQ(message.msgHandle, 8192);
    BotAppendConsoleMessage(state, 0, "wrapped");
    EXPECT_EQ(BotPeekConsoleMessage(state, message), 1);

    // The size of the message heap is read during setup, so chat is restarted and the old state
    // handle is replaced.
    BotLibVarAssign("max_messages", "2");
    BotShutdownChat();
    BotSetupChat();
    state = BotCreateChatState();
    // The third message finds no room and is dropped with a warning; the two queued ones stay.
    for (int i = 0; i < 3; ++i) BotAppendConsoleMessage(state, 0, "full");
    EXPECT_EQ(BotCountConsoleMessages(state), 2);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("empty console message heap"));
    // Destroying a state gives its queued messages back to the heap, which the append to the new
    // state depends on.
    BotDestroyChatState(state);
    state = BotCreateChatState();
    BotAppendConsoleMessage(state, 0, "room again");
    EXPECT_EQ(BotCountConsoleMessages(state), 1);
}

TEST_F(Chat, StatesAreChecked) {
    BotSendChatMessage(0, 0, 0);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("chat state handle 0 out of range"));
    // Handle 9 is within the range, but no state was created for it, hence a different message
    // than for 0 and 65.
    EXPECT_EQ(BotLoadInitialChats(9, "bots/ann_t.c", "ann"), BOTLIB_ERR_INITIALCHATS);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("invalid chat state 9"));
    EXPECT_FALSE(BotPickReplyChat(65, "hello", 1, 0, {}));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("chat state handle 65 out of range"));
}

}  // namespace
