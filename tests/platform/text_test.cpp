/*
 * Checks the text helpers around the console: output conversion, line assembly, pasting and the
 * joining of arguments. The converter and the line queue carry state between calls, so the order
 * of the calls in their tests matters.
 */
#include <gtest/gtest.h>

#include "platform/shared/console_text.h"
#include "platform/shared/system/arguments.h"

namespace {

TEST(ConsoleText, DropsColoursAndHoldsTheLastBreakBack) {
    consoleConverter_t converter;
    // Of "^^2" the first caret stays and "^2" goes as a colour. The final break is held and comes
    // out with the next text.
    EXPECT_EQ(Console_Convert(converter, "a^1b^^2c^\r\nd\re\n"), "ab^c^\r\nd\r\ne");
    EXPECT_EQ(Console_Convert(converter, "\n"), "\r\n");
    EXPECT_EQ(Console_Convert(converter, "f^"), "\r\nf^");

    // The longest there can be: a held break, and only breaks.
    Console_Convert(converter, "\n");
    // The held break and 8190 new ones come out as two characters each; the last is held again.
    EXPECT_EQ(Console_Convert(converter, ("lost" + std::string(8191, '\n')).c_str()).size(), 2 * 8191);
}

TEST(ConsoleText, LinesAreWholeHoweverTheyArrive) {
    lineQueue_t queue;
    LineQueue_Add(queue, "one\r\ntw");
    EXPECT_STREQ(LineQueue_Take(queue), "one");
    EXPECT_EQ(LineQueue_Take(queue), nullptr);

    LineQueue_Add(queue, "o\nlast");
    // "tw" had to wait for its break, but an empty text ends the line in progress, so "last" can
    // be taken.
    LineQueue_Add(queue, "");
    EXPECT_STREQ(LineQueue_Take(queue), "two");
    EXPECT_STREQ(LineQueue_Take(queue), "last");
    EXPECT_FALSE(LineQueue_HasLine(queue));
}

TEST(Clipboard, GivesItsFirstLine) {
    EXPECT_EQ(Clipboard_FirstLine("abc\r\ndef"), "abc");
    // A break at the very start is kept, and a backspace ends the line as well.
    EXPECT_EQ(Clipboard_FirstLine("\nabc\bdef"), "\nabc");
    EXPECT_EQ(Clipboard_FirstLine("\r\n"), "\r\n");
}

TEST(Arguments, StayWholeWhenJoined) {
    const char* const CONSOLE[] = {"+set",         "a",    "x + y", "+set b 2", "+bind", "w",
                                   "\"+forward\"", "+set", "c",     "",         "//d"};
    EXPECT_EQ(Sys_JoinConsoleArguments(CONSOLE), R"(+set a "x + y" +set b 2 +bind w "+forward" +set c "" "//d")");

    const std::string PROCESS[] = {"a b", "", R"(c:\d\)", R"(say \"hi" & x)"};
    // Backslashes are doubled only before a quote, including the closing one: the one after "c:"
    // stays single, the last becomes two.
    EXPECT_EQ(Sys_JoinProcessArguments(PROCESS), R"("a b" "" "c:\d\\" "say \\\"hi\" & x")");
}

}  // namespace
