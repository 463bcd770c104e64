/*
 * Checks the text helpers: bounded copies, comparisons, number and colour reading, field and path
 * splitting, filters, the two tokenizers and info strings. GoogleTest builds a new Text fixture,
 * and with it a new TestCore, for each test. Warnings are read back with Test_TakeOutput and
 * raised errors with Test_ErrorOf, so the wording of both is part of what is checked.
 */
#include <gmock/gmock.h>

#include "base/color.h"
#include "base/filter.h"
#include "base/info.h"
#include "base/parse.h"
#include "base/path.h"
#include "base/text.h"
#include "support/test_core.h"

namespace {

struct Text : testing::Test {
    TestCore core;
};

TEST_F(Text, CopiesAndFormatsStayInsideTheirBuffers) {
    char text[8];
    // The result is the length that was kept, seven characters and a terminator in eight bytes,
    // not the ten that were wanted.
    EXPECT_EQ(Com_sprintf(text, "%s", "0123456789"), 7);
    EXPECT_EQ(Test_TakeOutput(), "^3Com_sprintf: overflow of 10 in 8\n");
    // A full buffer drops the addition quietly. Below, only seven bytes are passed, so no
    // terminator lies within them and the call is an error instead.
    Y_strcat(text, "x");
    EXPECT_STREQ(text, "0123456");
    EXPECT_EQ(Test_ErrorOf([&] { Y_strcat({text, 7}, "x"); }), "Y_strcat: already overflowed");

    Y_strncpyz(text, "a.b.c");
    // The first replacement grows five characters to seven, which fills the buffer. A second would
    // need nine, so the count stops at 1.
    EXPECT_EQ(Str_ReplaceAll(".", "...", text), 1);
    EXPECT_STREQ(text, "a...b.c");
    EXPECT_EQ(Str_TruncateMiddle(std::string(64, 'x')).size(), 62u);
}

TEST_F(Text, ComparisonsFoldAsTheirCallersExpect) {
    EXPECT_EQ(Str_CaseCompare("ABC", "abd"), -1);
    EXPECT_EQ(Str_CaseCompare(nullptr, ""), -1);
    // The two functions order bytes above 127 differently: here 0xe9 counts as 233 and follows
    // 'a', while in the next line it counts as negative and comes first.
    EXPECT_EQ(Str_CaseCompare("\xe9", "a"), 1);
    EXPECT_EQ(Str_CaseCompareN("\xe9", "a", 1), -1);
    EXPECT_EQ(Str_CaseCompareN("abcX", "ABCy", 3), 0);
}

TEST_F(Text, NumbersAndColoursAreReadStrictly) {
    EXPECT_EQ(Str_ToInt(" -12x"), -12);
    // The value wraps to 32 bits instead of being clamped.
    EXPECT_EQ(Str_ToInt("4294967295"), -1);
    // Infinity and NaN both become 0; a NaN left in the sum would fail the comparison.
    EXPECT_EQ(Str_ToFloatFinite("1e99") + Str_ToFloatFinite("nan"), 0);
    EXPECT_EQ(Str_HexToInt("0x1F"), 31);
    EXPECT_EQ(Str_HexToInt("0x"), -1);

    std::array<uint8_t, 3> rgb;
    EXPECT_FALSE(Color_ParseHex("#ff80", rgb));
    ASSERT_TRUE(Color_ParseHex("#f80", rgb));
    EXPECT_THAT(rgb, testing::ElementsAre(0xff, 0x88, 0));
    // "^1" and "^x" are taken out as codes. A caret before another caret, or at the end of the
    // text, stays.
    EXPECT_STREQ(Str_StripColors(std::string{"^1red^^x^"}.data()), "red^^");
}

TEST_F(Text, FieldsAreSplitAndSkipped) {
    char text[] = " a, b,";
    char* fields[4];
    // The trailing comma opens no third field, and the entries left over print as empty text.
    EXPECT_EQ(Str_SplitFields(text, fields, ','), 2);
    EXPECT_EQ(Str_Format("%s|%s|%s|%s", fields[0], fields[1], fields[2], fields[3]), "a|b||");
    EXPECT_STREQ(Str_SkipFields("bind  x y", 2, " "), "y");
    // With fewer fields than asked for, the text comes back from its start.
    EXPECT_STREQ(Str_SkipFields("bind x", 2, " "), "bind x");
}

// Deliberate, see docs/choices.md: Path_Hash stops at the first '.'.
TEST_F(Text, PathsAreTakenApartAndGuarded) {
    EXPECT_STREQ(Path_Extension("dir.v2/file"), "");
    EXPECT_EQ(Path_RemoveExtension("a/b.tar.gz"), "a/b.tar");
    EXPECT_EQ(Path_Hash("Textures\\Wall.tga", 1024), Path_Hash("textures/wall", 1024));
    EXPECT_EQ(Path_Hash("maps/a.bsp", 1024), Path_Hash("maps/a.v2/b.aas", 1024));  // all from the first '.'
    for (const char* name : {"x.DLL", "lib.SO.6", "a.pk3", "vm/ui.yvm"})
        EXPECT_NE(Path_GuardedExtension(name, false), "");
    // The flag lets "a.pk3" through, which is guarded without it; "dll" has no dot and so no
    // extension.
    for (const char* name : {"a.so.10", "dll", "a.pk3"}) EXPECT_EQ(Path_GuardedExtension(name, true), "");
}

// Deliberate, see docs/choices.md: a filter never goes back after a star, and matches what begins with a match.
TEST_F(Text, FiltersMatchStartsAndWildcardsWholeNames) {
    // The flags are the results of Com_FilterMatch and Com_WildcardMatch. For "*a" on "banana" the
    // star stops at the first 'a': "ba" is enough for a filter, but the rest of the name is left
    // over for a wildcard.
    const std::tuple<const char*, const char*, bool, bool> cases[] = {
        {"b", "Bind", true, false},   {"*map", "devMAP", true, true}, {"*a", "banana", true, false},
        {"a?c*", "abc", true, true},  {"a?", "a", false, false},      {"[a-cx]9", "B9", true, false},
        {"[a-c]", "d", false, false}, {"**?x", "ax", true, true},     {"*z", "abc", false, false},
    };
    for (const auto& [filter, name, startMatches, wholeMatches] : cases) {
        EXPECT_EQ(Com_FilterMatch(filter, name), startMatches) << filter;
        EXPECT_EQ(Com_WildcardMatch(filter, name), wholeMatches) << filter;
    }
}

// Deliberate, see docs/choices.md: each scanner keeps its own rules.
TEST_F(Text, PlainTokensKnowQuotesCommentsAndLines) {
    // The literal is split because "\xe9b" would be read as one longer hex escape. The byte 0xe9
    // separates tokens as a blank does.
    const char* cursor = "a\xe9"
                         "b//c /* \n */ \"d e\" // f\n{ { } } g";
    Parse_BeginText("test");
    for (const char* expected : {"a", "b//c", "d e", "", "{"})
        EXPECT_STREQ(Parse_NextTokenExt(cursor, false), expected);
    EXPECT_EQ(Parse_CurrentLine(), 3);
    // The opening brace is already read, so the skip starts at depth 1.
    EXPECT_TRUE(Parse_SkipBlock(cursor, 1));
    EXPECT_EQ(Test_ErrorOf([&] { MatchToken(cursor, "("); }), "MatchToken: g != (");
    EXPECT_FALSE(Parse_SkipBlock(cursor, 1));
    EXPECT_EQ(cursor, nullptr);

    char text[] = "a   // c\n b/**/c \"  //\" ";
    Parse_CompressText(text);
    EXPECT_STREQ(text, "a\nbc \"  //\"");
}

TEST_F(Text, TypedTokensKnowOperators) {
    const char* cursor = "a<=b-1 !$x\r\n\"s\"";
    std::string seen;
    // The types are written as numbers, so the expected text pins their values too. The line break
    // is a token of its own, 14, with empty text.
    for (typedToken_t token; (token = Parse_NextTypedToken(cursor, false)).type != TK_EOF;) {
        seen += Str_Format("%d:%s ", token.type, token.text);
    }
    EXPECT_EQ(seen, "1:a 8:<= 1:b-1 0:! 1:$x 14: 2:s ");
}

// Deliberate, see docs/choices.md: every pair of the key goes, so a repeated one cannot forge a value.
TEST_F(Text, SettingAKeyLeavesNoOtherValueOfIt) {
    // The forms are a repeated key in another case, a missing first backslash, a key without a
    // value, and an empty value.
    for (const char* forged : {"\\ip\\1\\name\\x\\IP\\2", "ip\\1\\name\\x", "\\name\\x\\dangling", "\\name\\x\\"}) {
        char info[INFO_STRING_SIZE];
        Y_strncpyz(info, forged);
        ASSERT_TRUE(Info_SetValueForKey(info, "ip", "true"));
        EXPECT_STREQ(Info_ValueForKey(info, "IP"), "true") << info;
        EXPECT_STREQ(Info_ValueForKey(info, "name"), "x");
        EXPECT_STREQ(Info_ValueForKey(info, "nam"), "");
    }

    char small[12] = "\\a\\1\\b\\2";
    // A forbidden character is refused before anything is removed, so the old pair survives.
    EXPECT_FALSE(Info_SetValueForKey(small, "a", "x;y"));
    EXPECT_STREQ(small, "\\a\\1\\b\\2");
    // The old pair goes first. The rest takes 4 characters and the new pair 8, which with the
    // terminator is 13 bytes for 12, so "a" ends up missing.
    EXPECT_FALSE(Info_SetValueForKey(small, "a", "12345"));
    EXPECT_STREQ(small, "\\b\\2");
}

}  // namespace
