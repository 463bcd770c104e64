/*
 * Tests the script library from the plain lexer up: numbers, punctuations and skipping on a
 * lexScript_t, then defines, conditions and includes on a precompSource_t, then records read and
 * written through field tables, and the handles by which modules reach sources. Many cases load a
 * short text from memory, read tokens until reading fails, and compare the tokens and the messages
 * printed meanwhile. Global defines and handles outlive a single source, so the tests that make
 * them free them again.
 */
#include <gmock/gmock.h>

#include <cstddef>

#include "base/text.h"
#include "botlib/log.h"
#include "botlib/script/handles.h"
#include "botlib/script/structure.h"
#include "botlib/variables.h"
#include "script/tokens.h"
#include "support/test_core.h"

using namespace std::string_literals;
using testing::HasSubstr;

namespace {

struct Script : testing::Test {
    TestCore core;
};

TEST_F(Script, NumbersHaveTheirValuesAndFlags) {
    // The digit 9 keeps 019 from being octal, while 0.5 has the octal flag for its leading zero.
    // With a second point, as in 1.25.3, the float stops at 1.25 and the whole value is 0.
    const std::tuple<const char*, uint32_t, float, int> cases[] = {
        {"0x1F", 31, 31, NUMBER_HEX | NUMBER_INTEGER},
        {"0b101", 5, 5, NUMBER_BINARY | NUMBER_INTEGER},
        {"017", 15, 15, NUMBER_OCTAL | NUMBER_INTEGER},
        {"019", 19, 19, NUMBER_DECIMAL | NUMBER_INTEGER},
        {"3Ul", 3, 3, NUMBER_DECIMAL | NUMBER_INTEGER | NUMBER_UNSIGNED | NUMBER_LONG},
        {"2.5LU", 2, 2.5f, NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_LONG},
        {"0.5", 0, 0.5f, NUMBER_OCTAL | NUMBER_FLOAT},
        {"1.25.3", 0, 1.25f, NUMBER_DECIMAL | NUMBER_FLOAT},
    };
    for (const auto& [text, whole, real, flags] : cases) {
        lexScript_t script = Script_LoadMemory(text, "test");
        parseToken_t token;
        ASSERT_TRUE(Script_ExpectType(script, TOKEN_NUMBER, 0, token)) << text;
        EXPECT_EQ(std::pair(token.intValue, token.subtype), std::pair(whole, flags)) << text;
        EXPECT_FLOAT_EQ(token.floatValue, real) << text;
    }
}

// Deliberate, see docs/choices.md: empty defines, skipped blocks, #elif after a taken branch, partial division.
TEST_F(Script, TextsGiveTokensAndMessages) {
    struct case_t {
        std::string text;
        std::string tokens;
        const char* message = "";
    };
    // With its two quotes this makes 1022 characters, which still pass; one more letter makes 1023
    // and is refused.
    const std::string longest(1020, 'a');
    // The first literal is split because the c would otherwise be read as a further digit of \xa0.
    // Of the escapes, \x41 is hex and \66 decimal, giving A and B, and the s suffix keeps the zero
    // byte in the expected text. A taken #if does not stop a later #elif: with 1 and 1 both a and
    // b come out.
    const case_t cases[] = {
        {"a>>=b\xa0"
         "c/d /* never closed",
         "a >>= b c / d "},
        {R"("ab" /* */ "cd" 'x')", R"("abcd" 'x' )"},
        {R"("\x41\66\w")", "\"AB\0w\" "s, "unknown escape char"},
        {R"("\999")", "\"\xff\" ", "too large value"},
        {'"' + longest + '"', '"' + longest + "\" "},
        {'"' + longest + "a\"", "", "string longer than MAX_TOKEN = 1024"},
        {"a\n\"b\nc\"", "a ", "file test, line 2: newline inside string \"b"},
        {"#if 1\na\n#elif 1\nb\n#else\nc\n#endif", "a b "},
        {"#if 1\na\n#elif 0\nb\n#else\nc\n#endif", "a c "},
        {"#if 0\n#else\n#else\n", "", "#else after #else"},
        {"#if 0\n#error no\n#line 1\n#define S(x) #x\n\"hidden\"\n#endif\n\"shown\"", "\"shown\" "},
        {"#define EMPTY\na EMPTY b", "a b "},
        {"#define F(a,b) a ## b\nF(x,1) F(x)", "x1 x ", "too few define parms"},
        {"#define S(a) #a\nS(hello world) \"!\"", "\"helloworld!\" "},
        {"#define F(a,b) b a\nF((1,2),3)", "3 ( 1 , 2 ) "},
        {"#define A 1\n#define A \\\n 2\nA", "2 ", "redefinition of A"},
        {"#define A B\n#define B A\nA", "", "line 3: defines expand without end"},
        {"#define A B B\n#define B A A\nA", "", "defines expand without end"},
        {"#eval 3 - 5\n$evalfloat(1/3) $evalfloat(1.5 / 0.5) $evalint(8 / (0|2))", "- 2 0.33 3.00 4 "},
        {"$evalint(-2147483648 / -1) $evalint(0 ? 2 : 3) $evalint(!~0)", "- 2147483648 3 0 "},
        {"#define X\n$evalint(defined(X) + defined X + defined Y)", "2 "},
        {"$evalint(7 % 0)", "", "divide by zero in #if/#elif"},
        {"$evalfloat(1 & 2)", "", "illigal operator & on floating point operands"},
        {"#if 1 +\n", "", "trailing operator"},
    };
    for (const auto& [text, tokens, message] : cases) {
        EXPECT_EQ(TokensOf(text), tokens) << text;
        const std::string output = Test_TakeOutput();
        EXPECT_THAT(output, HasSubstr(message)) << text;
        // HasSubstr of an empty text matches any output, so this is the check that catches a
        // message where none is expected.
        EXPECT_EQ(output.empty(), *message == '\0') << output;
    }
}

// Deliberate, see docs/choices.md: '?:' groups left to right, and no name is defined before a script defines it.
TEST_F(Script, ConditionsGroupLeftToRightAndNothingIsPredefined) {
    // Grouped from the left this is (1 ? 2 : 0) ? 3 : 4, so the 2 picks 3; C groups from the right
    // and would give 2.
    EXPECT_EQ(TokensOf("$evalint(1 ? 2 : 0 ? 3 : 4)"), "3 ");
    EXPECT_EQ(TokensOf("#ifdef __LINE__\nyes\n#endif\n__FILE__"), "__FILE__ ");
}

// Deliberate, see docs/choices.md: a float is no integer, and going back restores the line.
TEST_F(Script, ScriptsGiveTokensBackAndSkipAhead) {
    lexScript_t script = Script_LoadMemory("alpha /* c */\n beta - 7 -2.5 x ; 'yz' end 1.5 -", "test");
    parseToken_t token;
    ASSERT_TRUE(Script_ReadToken(script, token));
    // The token goes back, so ExpectString below reads alpha a second time. The failed check for
    // gamma consumes nothing either, which leaves beta for CheckType.
    Script_UnreadLastToken(script);
    EXPECT_TRUE(Script_ExpectString(script, "alpha"));
    EXPECT_FALSE(Script_CheckString(script, "gamma"));
    EXPECT_TRUE(Script_CheckType(script, TOKEN_NAME, 0, token));

    // Walks the white space in front of the last token read, up to the zero that ends it; the
    // comment between alpha and beta is part of it.
    std::string blanks;
    while (const char c = Script_NextWhiteSpaceChar(script)) blanks += c;
    EXPECT_EQ(std::tuple(token.text, blanks, Script_LinesCrossed(script)), std::tuple("beta", " /* c */\n ", 1));

    EXPECT_EQ(Script_ReadSignedInt(script), -7);
    EXPECT_EQ(Script_ReadSignedFloat(script), -2.5f);
    // SkipTo stops in front of the semicolon, which is still there for the next read.
    // SkipUntilString, used after the reset, takes its word with it.
    EXPECT_TRUE(Script_SkipTo(script, ";"));
    ASSERT_TRUE(Script_ExpectType(script, TOKEN_PUNCTUATION, PUNCT_SEMICOLON, token));
    ASSERT_TRUE(Script_ReadCharacter(script, token));
    EXPECT_EQ(token.text, "'y'");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("line 2: too many characters in literal, ignored"));
    lexScript_t open = Script_LoadMemory("'q", "test");
    EXPECT_FALSE(Script_ReadCharacter(open, token));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("end of file before trailing '"));

    Script_Reset(script);
    EXPECT_TRUE(Script_SkipUntilString(script, "end"));
    // The first read meets 1.5, which is no integer, the second a minus with nothing after it.
    // Both give 0, so only the messages tell a failure from a real zero.
    EXPECT_EQ(Script_ReadSignedInt(script), 0);
    EXPECT_EQ(Script_ReadSignedInt(script), 0);
    EXPECT_FALSE(Script_SkipUntilString(script, "end"));
    EXPECT_THAT(Test_TakeOutput(),
                AllOf(HasSubstr("expected integer value, found 1.5"), HasSubstr("couldn't read expected token"),
                      HasSubstr("Missing integer value")));
}

TEST_F(Script, ExpectedTokensNameWhatWasWanted) {
    const std::tuple<tokenKind_t, int32_t, const char*> cases[] = {
        {TOKEN_STRING, 0, "expected a string, found 7"},
        {TOKEN_NUMBER, NUMBER_HEX | NUMBER_UNSIGNED, "expected hex unsigned, found 7"},
        {TOKEN_NUMBER, NUMBER_DECIMAL | NUMBER_FLOAT, "expected decimal float, found 7"},
    };
    for (const auto& [type, subtype, message] : cases) {
        lexScript_t script = Script_LoadMemory("7", "test");
        parseToken_t token;
        EXPECT_FALSE(Script_ExpectType(script, type, subtype, token));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message));
    }
    for (const auto& [subtype, message] : {std::pair<int32_t, const char*>{PUNCT_SEMICOLON, "expected ;, found ("},
                                           {-1, "BUG: wrong punctuation subtype"}}) {
        lexScript_t script = Script_LoadMemory("(", "test");
        parseToken_t token;
        EXPECT_FALSE(Script_ExpectType(script, TOKEN_PUNCTUATION, subtype, token));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message));
    }
}

TEST_F(Script, OwnPunctuationsMatchTheLongestText) {
    // No row holds <<, so the end of the text splits into < and <=. The numbers read are 1 for the
    // name a, then 3, 2, 1 and 5 for the punctuations.
    constexpr punctDef_t ROWS[] = {{"<", 1}, {"<-", 2}, {"<--", 3}, {"#", 4}, {"<=", 5}};
    lexScript_t script = Script_LoadMemory("a<--<-<<=", "test");
    Script_SetPunctuations(script, ROWS);
    std::string numbers;
    for (parseToken_t token; Script_ReadToken(script, token);) numbers += std::to_string(token.subtype) + ' ';
    EXPECT_EQ(numbers, "1 3 2 1 5 ");
    EXPECT_STREQ(Script_PunctuationText(script, 2), "<-");
    EXPECT_STREQ(Script_PunctuationText(script, 9), "unknown punctuation");

    precompSource_t source = Precomp_LoadSourceMemory("#define A <--\nA #", "test");
    Precomp_SetPunctuations(source, ROWS);
    parseToken_t token;
    EXPECT_TRUE(Precomp_ReadToken(source, token) && token.subtype == 3);
}

TEST_F(Script, SourcesTakeDefinesAndLookAlongTheIncludePath) {
    core.AddFile("bots/shared/a.h", "from_a");
    core.AddFile("bots/b.h", "from_b");
    core.AddFile("bots/main.c", "#include \"b.h\"\n#include \"a.h\"\n#include <a.h>\nVALUE KEY\n7 stop 8");
    ASSERT_TRUE(Precomp_AddGlobalDefine("VALUE 1"));
    ASSERT_TRUE(Precomp_AddGlobalDefine("KEY 2"));
    EXPECT_TRUE(Precomp_RemoveGlobalDefine("KEY"));
    EXPECT_FALSE(Precomp_RemoveGlobalDefine("KEY"));

    // The base folder only has to be set while the source is opened: b.h is still found in bots
    // and a.h in bots/shared after the setting has been cleared.
    Precomp_SetBaseFolder("bots");
    auto source = Precomp_LoadSource("main.c");
    Precomp_SetBaseFolder("");
    // The source took VALUE over when it was loaded, so it still expands to 1 once the global list
    // is gone. KEY was removed before the load, which leaves the name free for the define added
    // below.
    Precomp_FreeGlobalDefines();
    ASSERT_TRUE(source);
    Precomp_SetIncludePath(*source, "shared");
    ASSERT_TRUE(Precomp_AddDefine(*source, "KEY(x) x"));

    std::string tokens;
    parseToken_t token;
    while (Precomp_ReadToken(*source, token)) tokens += token.text + ' ';
    // Reading ended at KEY, whose brackets are missing, and not at the end of the file. The source
    // stays usable: 7 is the next token, and the failed check for a hex number leaves it in place.
    EXPECT_EQ(tokens, "from_b from_a from_a 1 ");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("define KEY missing parms"));
    EXPECT_FALSE(Precomp_CheckType(*source, TOKEN_NUMBER, NUMBER_HEX, token));
    EXPECT_TRUE(Precomp_CheckType(*source, TOKEN_NUMBER, NUMBER_DECIMAL, token));
    EXPECT_TRUE(Precomp_SkipUntilString(*source, "stop"));
    EXPECT_TRUE(Precomp_ReadToken(*source, token) && token.text == "8");
    EXPECT_FALSE(Precomp_SkipUntilString(*source, "stop"));
}

TEST_F(Script, DefineBucketsGoToTheLog) {
    precompSource_t source = Precomp_LoadSourceMemory("#define A 1\n#define AB 2\n", "test");
    parseToken_t token;
    // The text holds nothing but directives, so this one read takes in both defines and finds no
    // token. Without it there would be nothing in the buckets to print.
    EXPECT_FALSE(Precomp_ReadToken(source, token));

    BotLibVarAssign("log", "1");
    BotLogOpen("defines.log");
    Precomp_PrintDefineHash(source.defines);
    BotLogClose();
    BotLibVarFreeAll();

    // 'A' is 65 * 119 = 7735, folded to 7728; "AB" adds 66 * 120 to it, 15655, folded to 15656.
    const std::string log = Test_ReadText(core.RootPath() / "defines.log");
    EXPECT_EQ(std::ranges::count(log, '\n'), 1024);
    // A bucket is the folded value modulo 1024: 7728 - 7 * 1024 = 560 and 15656 - 15 * 1024 = 296.
    // An empty bucket still has its line, as the last one shows.
    EXPECT_THAT(log, AllOf(HasSubstr("\n 560: A\n"), HasSubstr("\n 296: AB\n"), HasSubstr("\n1023:\n")));
}

TEST_F(Script, IncludesEndTheirConditionsAndCannotLoop) {
    // The #ifndef has no #endif. That is reported, and the text after the include goes on as
    // before.
    core.AddFile("sub/open.h", "#ifndef X\ninner");
    // Names itself in other letters; case makes no difference in the search for a loop, so the
    // include is refused and the line after it is still read.
    core.AddFile("self.h", "#include \"SELF.h\"\nafter");
    core.AddFile("respelled.h", "#include \"./respelled.h\"");

    EXPECT_EQ(TokensOf("#include <sub/open.h>\nouter\n#include \"self.h\""), "inner outer after ");
    EXPECT_THAT(Test_TakeOutput(), AllOf(HasSubstr("missing #endif"), HasSubstr("SELF.h recursively included")));
    EXPECT_EQ(TokensOf("#include \"respelled.h\"\n#include \"gone.h\""), "");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("file gone.h not found"));

    // Each file gives one t and includes the next. The outer text and c0.h to c62.h make 64
    // levels, where the include of c63.h is refused, so 63 letters are counted.
    for (int i = 0; i < 100; ++i) core.AddFile(Str_Format("c%d.h", i), Str_Format("t\n#include \"c%d.h\"", i + 1));
    const std::string tokens = TokensOf("#include \"c0.h\"");
    EXPECT_EQ(std::ranges::count(tokens, 't'), 63);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("c62.h, line 2: too many includes at c63.h"));
}

struct inner_t {
    int32_t count;
};

// The tables below reach the members by offset and size, so a new member needs a row of its own
// before it can be read or written.
struct record_t {
    char letter;
    float share;
    float position[3];
    char name[STRING_FIELD_SIZE];
    inner_t inner;
};

constexpr fieldDesc_t INNER_FIELDS[] = {{"count", offsetof(inner_t, count), FIELD_INT}};
constexpr structDesc_t INNER = {sizeof(inner_t), INNER_FIELDS};
// The last two numbers in the row of share are its bounds, 0 and 1, and the 3 for position is the
// array's length. Fields are written in the order of these rows.
constexpr fieldDesc_t RECORD_FIELDS[] = {
    {"letter", offsetof(record_t, letter), FIELD_CHAR},
    {"share", offsetof(record_t, share), FIELD_FLOAT | FIELD_BOUNDED, 0, 0, 1},
    {"position", offsetof(record_t, position), FIELD_FLOAT | FIELD_ARRAY, 3},
    {"name", offsetof(record_t, name), FIELD_STRING},
    {.name = "inner", .offset = offsetof(record_t, inner), .type = FIELD_STRUCT, .subStruct = &INNER},
};
constexpr structDesc_t RECORD = {sizeof(record_t), RECORD_FIELDS};

bool Read(std::string_view text, record_t& record) {
    precompSource_t source = Precomp_LoadSourceMemory(text, "test");
    return Struct_Read(source, RECORD, &record);
}

// Deliberate, see docs/choices.md: a failed sub-record fails its record, and what is written reads back.
TEST_F(Script, StructuresAreReadWrittenAndChecked) {
    // Zeroed first, because the text below leaves share out and it must be written as 0. The
    // fields come in another order than the table's, and the array may end with a comma.
    record_t record = {};
    ASSERT_TRUE(Read(R"({ position {1, -2.5, 100,} name "a \"b\"" inner { count -7 } letter 'x' })", record));
    {
        // The block ends the File's life before record.txt is read back.
        const File file = bot_services.fileOpen("record.txt", FS_MODE_WRITE);
        ASSERT_TRUE(Struct_Write(file, RECORD, &record));
    }
    const std::string text = Test_ReadText(core.GamePath() / "record.txt");
    EXPECT_EQ(text, "{\r\n\tletter\t120\r\n\tshare\t0\r\n\tposition\t{1,-2.5,100}\r\n\tname\t\"a \\\"b\\\"\"\r\n"
                    "\tinner\t\t{\r\n\t\tcount\t-7\r\n\t}\r\n\r\n}\r\n");
    record_t copy = {};
    auto source = Precomp_LoadSource("", "record.txt");
    ASSERT_TRUE(source && Struct_Read(*source, RECORD, &copy));
    EXPECT_EQ(Struct_WriteText(RECORD, &copy), text);

    // The member count has 32 bits, yet its plain FIELD_INT is held to the range of 16, so 40000
    // fails. A failure within inner makes the whole read fail.
    for (const auto& [bad, message] :
         {std::pair{"{ inner { count 40000 } }", "value 40000 out of range [-32768, 32767]"},
          {"{ inner { count 3.5 } }", "unexpected float"},
          {"{ share 1.5 }", "float out of range [0.000000, 1.000000]"},
          {"{ position {1,2,3,4} }", "expected }, found 4"},
          {"{ inner { count 1 ) }", "unknown structure field )"},
          {"{ colour 1 }", "unknown structure field colour"}}) {
        EXPECT_FALSE(Read(bad, record));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message));
    }
}

TEST_F(Script, HandlesAreReusedLowestFirstAndSeeGlobalDefines) {
    core.AddFile("ui/menu.txt", "\nGREETING");
    ASSERT_TRUE(Precomp_AddGlobalDefine("GREETING \"hello\""));
    // Handles run from 1 to 63, and 0 stands for failure.
    for (sourceHandle_t expected = 1; expected <= 63; ++expected)
        ASSERT_EQ(Precomp_LoadSourceHandle(VM_UI, "ui/menu.txt"), expected);
    EXPECT_EQ(Precomp_LoadSourceHandle(VM_UI, "ui/menu.txt"), 0);
    EXPECT_TRUE(Precomp_FreeSourceHandle(VM_UI, 5));
    EXPECT_FALSE(Precomp_FreeSourceHandle(VM_UI, 5) || Precomp_FreeSourceHandle(VM_UI, 64) ||
                 Precomp_FreeSourceHandle(VM_UI, -1));
    EXPECT_EQ(Precomp_LoadSourceHandle(VM_UI, "ui/menu.txt"), 5);

    moduleToken_t token;
    // Room for seven characters and the ending zero, so ui/menu.txt comes back as ui/menu. The
    // line is 2 because the file begins with an empty one.
    char name[8];
    int32_t line = 0;
    ASSERT_TRUE(Precomp_ReadTokenHandle(VM_UI, 5, token) && Precomp_SourceFileAndLine(VM_UI, 5, name, line));
    EXPECT_EQ(Str_Format("%s %d %s %d", token.text, token.type, name, line), "hello 1 ui/menu 2");
    EXPECT_FALSE(Precomp_ReadTokenHandle(VM_UI, 5, token));

    for (sourceHandle_t handle = 1; handle <= 63; ++handle) Precomp_FreeSourceHandle(VM_UI, handle);
    Precomp_FreeGlobalDefines();
}

// Each module has handles of its own: another's handle is as bad as one never loaded, and a module that keeps all of
// its own leaves the others theirs, until it is freed with what it left open.
// Deliberate, see docs/choices.md: each module has handles of its own.
TEST_F(Script, EachModuleReachesOnlyItsOwnSources) {
    core.AddFile("ui/menu.txt", "menu");
    core.AddFile("game/items.txt", "items");
    for (sourceHandle_t expected = 1; expected <= 63; ++expected)
        ASSERT_EQ(Precomp_LoadSourceHandle(VM_GAME, "game/items.txt"), expected);
    ASSERT_EQ(Precomp_LoadSourceHandle(VM_GAME, "game/items.txt"), 0);
    ASSERT_EQ(Precomp_LoadSourceHandle(VM_UI, "ui/menu.txt"), 1);

    // Filled with marks that a refused call must leave alone; the 5 expected further down is
    // TOKEN_PUNCTUATION.
    moduleToken_t token{.type = TOKEN_PUNCTUATION, .text = "untouched"};
    char name[16] = "untouched";
    int32_t line = -1;
    for (const vmSlot_t stranger : {VM_CGAME, VM_UI}) {
        // Both handles are open for VM_GAME, while VM_UI holds only 1 and VM_CGAME none.
        for (const sourceHandle_t handle : {2, 63}) {
            SCOPED_TRACE(Str_Format("module %d, handle %d", stranger, handle));
            EXPECT_FALSE(Precomp_ReadTokenHandle(stranger, handle, token));
            EXPECT_FALSE(Precomp_SourceFileAndLine(stranger, handle, name, line));
            EXPECT_FALSE(Precomp_FreeSourceHandle(stranger, handle));
        }
    }
    EXPECT_EQ(Str_Format("%d %s %s %d", token.type, token.text, name, line), "5 untouched untouched -1");
    ASSERT_TRUE(Precomp_ReadTokenHandle(VM_UI, 1, token));
    EXPECT_STREQ(token.text, "menu");
    ASSERT_TRUE(Precomp_ReadTokenHandle(VM_GAME, 1, token));
    EXPECT_STREQ(token.text, "items");
    // Leaves 62 of the 63 sources open, so the warning below names one file and counts 61 others.
    ASSERT_TRUE(Precomp_FreeSourceHandle(VM_GAME, 1));
    EXPECT_TRUE(Precomp_SourceFileAndLine(VM_UI, 1, name, line));

    Test_TakeOutput();
    Precomp_FreeModuleSources(VM_GAME);
    EXPECT_EQ(Test_TakeOutput(),
              "^3Warning: file game/items.txt and 61 others left open by the module, freed with it\n");
    EXPECT_EQ(Precomp_LoadSourceHandle(VM_GAME, "game/items.txt"), 1);
    ASSERT_TRUE(Precomp_SourceFileAndLine(VM_UI, 1, name, line));
    EXPECT_STREQ(name, "ui/menu.txt");

    Precomp_CheckOpenHandles();
    EXPECT_THAT(Test_TakeOutput(), AllOf(HasSubstr("Error: file game/items.txt still open in precompiler\n"),
                                         HasSubstr("Error: file ui/menu.txt still open in precompiler\n")));
    for (const vmSlot_t module : {VM_GAME, VM_CGAME, VM_UI}) Precomp_FreeModuleSources(module);
}

// Deliberate, see docs/choices.md: numbers have no sign and no exponent, as written files expect.
TEST(LibraryVariables, NumbersHaveNoSignAndNoExponent) {
    // A trailing point is allowed, but a second point, a sign, an exponent or an empty text makes
    // the whole value 0, not just the part that is wrong.
    for (const auto& [text, value] :
         {std::pair{"12.5", 12.5f}, {"3.", 3}, {"1.2.3", 0}, {"-1", 0}, {"1e3", 0}, {"", 0}}) {
        EXPECT_EQ(BotLibVarParseNumber(text), value) << text;
    }
}

}  // namespace
