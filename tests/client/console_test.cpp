/*
 * Feeds text and keys to the console and compares what it keeps, by way of condump, and what it
 * shows, by way of the drawn rows. Every test gets its own client with a window so small that
 * wrapping, scrolling and the edges of the input line can be counted by hand. Reading the screen
 * runs a frame, so time passes between two looks, which matters for the lines that fade.
 */
#include <gmock/gmock.h>

#include "client/client.h"
#include "client/input/field.h"
#include "client/input/lines.h"
#include "client_fixture/test_client.h"
#include "common/cvar.h"
#include "common/keys.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// 20 columns and 10 rows.
constexpr const char* SMALL_WINDOW = "+set r_customWidth 176 +set r_customHeight 160 +set con_timestamp 0";

struct ConsoleTest : testing::Test {
    // The client is a member and thus complete before this body runs, although it is declared
    // last.
    ConsoleTest() { Test_Frames(1); }

    std::string Dump() {
        Test_Run("condump dump");
        return Test_ReadText(client.GamePath() / "dump.txt");
    }

    std::vector<std::string> Screen() {
        Test_Frames(1);
        return Test_ScreenText();
    }

    static void Type(std::string_view text) {
        for (const char character : text) CL_CharEvent(character);
    }

    // The modifier is released after the tap, or it would change the meaning of later keys.
    static void TapWith(int modifier, int key) {
        CL_KeyEvent(modifier, true, 0);
        Test_Tap(key);
        CL_KeyEvent(modifier, false, 0);
    }

    TestClient client{SMALL_WINDOW};
};

// Deliberate, see docs/choices.md: a filter drops a text on any match.
TEST_F(ConsoleTest, WrapsWordsAndDropsFilteredText) {
    // The second pattern has eleven groups and must work like a simple one: it drops abcdefghijk.
    Test_Run("con_filter 1; con_filter0 \"^noise \\d+\"; con_filter9 \"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\"");
    EXPECT_THAT(Test_Run("con_filter3 \"(\""), IsEmpty());
    // Colour codes are removed before matching, so "^3noise ^212" is "noise 12" and dropped, while
    // "no noise 12" fails at the anchor and stays.
    for (const char* text : {"the ^1quick^7 brown fox jumps over\n", "^3noise ^212\n", "no noise 12\n", "abcdefghijk\n",
                             "a wordthatisfarlongerthananyline\n", "\n", "first\rsec", "ond\n", "[skipnotify]quiet\n"})
        CL_ConsolePrint(text);

    // The broken pattern is reported when text is next printed, not when it is set, and then
    // emptied.
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Failed to compile con_filter3 at character 1"));
    EXPECT_STREQ(Cvar_GetStringValue("con_filter3"), "");
    // "jumps" moves to the next line whole. A word longer than a line is cut where the line ends,
    // after 20 characters. The carriage return lets "second" overwrite "first", even across two
    // prints.
    EXPECT_EQ(Dump(),
              "\r\nthe quick brown fox\r\njumps over\r\nno noise 12\r\na wordthatisfarlonge\r\nrthananyline\r\n\r\n"
              "second\r\nquiet\r\n");
    EXPECT_THAT(Test_Run("condump evil.dll"), HasSubstr("Invalid filename extension"));
}

TEST_F(ConsoleTest, KeepsTheNewestLinesThroughOverflowAndResizing) {
    for (int i = 0; i < 4000; ++i) CL_ConsolePrint(("line number " + std::to_string(i) + "\n").c_str());
    EXPECT_TRUE(Dump().starts_with("line number 724\r\n"));

    Test_Run("r_customWidth 2000; vid_restart");
    Test_Frames(1);
    const std::string wide = Dump();
    EXPECT_TRUE(wide.starts_with("line number 3454\r\n") && wide.ends_with("line number 3999\r\n"));

    // A window smaller than one character still leaves a column for text beside the time, so "ab"
    // becomes two lines.
    Test_Run("r_customWidth 4; r_customHeight 4; vid_restart; con_timestamp 1; clear; debuggraph 1; graphheight 0");
    Test_Frames(1);
    CL_ConsolePrint("ab\n");
    EXPECT_THAT(Dump(), testing::MatchesRegex("\r\n..:..:.. a\r\n..:..:.. b\r\n"));
}

TEST_F(ConsoleTest, ScrollsBetweenTheOldestAndTheNewestPage) {
    for (int i = 1; i <= 30; ++i) CL_ConsolePrint((std::to_string(i) + "\n").c_str());
    EXPECT_EQ(Screen().at(7), " 30");

    Test_Tap(K_PGUP);
    EXPECT_EQ(Screen().at(7), " ^   ^   ^   ^   ^");
    EXPECT_EQ(Screen().at(6), " 28");
    CL_ConsolePrint("31\n");
    EXPECT_EQ(Screen().at(6), " 28");

    TapWith(K_CTRL, K_HOME);
    // Paging beyond either end must leave the view where it is.
    Test_Tap(K_PGUP);
    EXPECT_EQ(Screen().at(6), " 2");
    TapWith(K_CTRL, K_END);
    Test_Tap(K_PGDN);
    EXPECT_EQ(Screen().at(7), " 31");
}

TEST_F(ConsoleTest, NotifyLinesFadeDuringAGame) {
    client.server.StartGame();
    for (const char* text : {"one\n", "two\n", "three\n", "[skipnotify]hidden\n", "four\n"}) CL_ConsolePrint(text);
    EXPECT_THAT(Screen(), ElementsAre(" three", " four"));

    Test_Frames(3, 1000);
    EXPECT_THAT(Screen(), IsEmpty());
    // A negative time brings back a line that has already faded.
    Test_Run("con_notifyTime -1; con_notifyLines 1");
    EXPECT_THAT(Screen(), ElementsAre(" four"));
}

TEST_F(ConsoleTest, EditsItsLine) {
    const editField_t& line = Console_Line();
    Type("/one two  three");
    TapWith(K_CTRL, K_LEFTARROW);
    TapWith(K_CTRL, K_LEFTARROW);
    // The cursor stands before "two": X is deleted again, then the space, and after the Y the
    // delete key takes the 't'.
    Type("X\b\bY");
    Test_Tap(K_DEL);
    EXPECT_STREQ(line.buffer, "/oneYwo  three");

    TapWith(K_CTRL, K_LEFTARROW);
    EXPECT_EQ(line.cursor, 1);
    TapWith(K_CTRL, K_RIGHTARROW);
    // Insert switches to overwriting, so THREE! replaces five characters and adds one. The second
    // press switches back.
    Test_Tap(K_INS);
    Type("THREE!");
    Test_Tap(K_INS);
    EXPECT_STREQ(line.buffer, "/oneYwo  THREE!");

    Type("\3");
    Field_TypeText(Console_Line(), "a\26b" + std::string(600, 'c'));
    // Control characters in the text are dropped, and the line is full at 2 + 508 = 510
    // characters.
    EXPECT_EQ(line.buffer, "ab" + std::string(508, 'c'));
    EXPECT_EQ(Screen().at(8), " ]<cccccccccccccccccc\n");
    Type("\1");
    // The line feed is the cursor, here on top of the 'a'. The < and > stand for text beyond the
    // edge.
    EXPECT_EQ(Screen().at(8), " ]\nbccccccccccccccccc>");
}

// Deliberate, see docs/choices.md: a line without a slash is chat in a game.
TEST_F(ConsoleTest, ALineIsChatOnlyInAGame) {
    EXPECT_EQ(Test_Tap(K_ENTER), "]\n");
    Type("echo hi");
    EXPECT_THAT(Test_Tap(K_ENTER), testing::AllOf(testing::StartsWith("]\\echo hi\n"), testing::EndsWith("\nhi\n")));
    Test_Tap(K_UPARROW);
    EXPECT_STREQ(Console_Line().buffer, "\\echo hi");

    client.server.StartGame({{1, "\\vl_mp_TrackPlayerNum\\5 x"}});
    Test_Tap(K_CONSOLE);
    Type("hello");
    Test_Tap(K_ENTER);
    Type("team");
    TapWith(K_CTRL, K_ENTER);
    Type("psst");
    // Enter with control goes to the team, and with shift as well to the tracked player, whose
    // number 5 is read up to the space.
    CL_KeyEvent(K_SHIFT, true, 0);
    TapWith(K_CTRL, K_ENTER);
    Test_Tap(K_CONSOLE);

    for (const char* mode : {"messagemode", "messagemode2", "messagemode3", "messagemode4"}) {
        Test_Run(mode);
        Type("a;b");
        Test_Tap(K_ENTER);
    }
    Test_Frames(1);
    // Lines from the message modes are quoted, or the semicolon would split them, and bring their
    // own line feed. The four modes yield three commands.
    EXPECT_EQ(client.server.TakeCommands(),
              "say hello\nsay_team team\ntell 5 psst\nsay \"a;b\"\n\nsay_team \"a;b\"\n\ntell 7 \"a;b\"\n\n");
}

}  // namespace
