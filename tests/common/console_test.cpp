/*
 * Runs console commands through Test_Run and compares the printed text, character by character in
 * most cases. Variables, key bindings, line completion, the line history, the event queue and
 * redirected output are each driven through their engine functions. The tests share state only
 * inside one test: the fixture's TestCore lives as long as the test, so later steps see the
 * variables and bindings that earlier steps made. Test_TakeOutput hands over what was printed
 * outside Test_Run, so the order of the calls decides which text a check sees.
 */
#include <gmock/gmock.h>

#include "base/print.h"
#include "base/text.h"
#include "common/command_line.h"
#include "common/edit_field.h"
#include "common/events.h"
#include "common/hooks.h"
#include "common/keys.h"
#include "common/redirect.h"
#include "common/state.h"
#include "support/test_core.h"

using testing::HasSubstr;

namespace {

struct Console : testing::Test {
    TestCore core;
};

editField_t FieldWith(std::string_view text) {
    // The cursor is taken from the uncut text, so the text has to fit the buffer; the members that
    // are not named start as zero.
    editField_t field = {.cursor = static_cast<int>(text.size())};
    Y_strncpyz(field.buffer, text);
    return field;
}

// Deliberate, see docs/choices.md: a long line's tail is discarded; each scanner keeps its own rules; the event's
// rules keep their values.
TEST_F(Console, LinesAreCutAndRun) {
    // Some rows need working out. The long line is 6 characters of `echo "` and 1017 x, 1023 in
    // all, and what follows is lost. `toggle` finds 3 as the last of its values and wraps to 1.
    // For b, 8 + 5 is held to the maximum of 10, dividing by 0 changes nothing, and 10 / 4 gives
    // 2.5. The three settings of `dedicated` print one notice between them.
    const std::pair<std::string, std::string> cases[] = {
        {"echo a;echo \"b;c\"", "a\nb;c\n"},
        {"echo a // b; echo c\necho http://d", "a\nhttp://d\n"},
        {"/* x;\ny */ echo a/*z*/", "a\n"},
        {"echo \"" + std::string(1017, 'x') + "echo tail\"", std::string(1017, 'x') + '\n'},
        {"set a \"echo in\"; vstr a; wait 0; echo out", "in\nout\n"},
        {"set t 3; toggle t 1 2 3; t", "\"t\" is:\"1^7\" default:\"3^7\"\n"},
        {"set b 8; varfunc add b 5 0 10; varfunc div b 0; varfunc div b 4; b",
         "\"b\" is:\"2.500000^7\" default:\"8^7\"\n"},
        {"set pmove_msec 4; print pmove_msec", "\"pmove_msec\" is:\"8^7\" default:\"8^7\"\n"},
        {"com_yieldCPU 20.5",
         "WARNING: cvar 'com_yieldCPU' must be integral and is out of range (max '16'), setting to '16'\n"},
        {"timescale nan", "WARNING: cvar 'timescale' must be numeric, setting to '1'\n"},
        {"dedicated 1; dedicated 1; dedicated 0; dedicated",
         "dedicated will be changed upon restarting.\n\"dedicated\" is:\"0^7\" default:\"0^7\"\n"},
        {"sv_cheats 0; journal 1", "sv_cheats is read only.\njournal is write protected.\n"},
        {"bind 0x1f a; bind \";\" b; bind Mouse1 c; bind pad0_righttrigger d; bindlist",
         "0x1f \"a\"\nSEMICOLON \"b\"\nMOUSE1 \"c\"\nPAD0_RIGHTTRIGGER \"d\"\n"},
    };
    // The rows run in order in one core, so a variable made by one row is still there for the
    // next.
    for (const auto& [lines, expected] : cases) EXPECT_EQ(Test_Run(lines), expected);
    // Naming std::pair in the first entry gives the list its element type; the other entries
    // convert to it.
    for (const auto& [name, pinned] : {std::pair{"pmove_fixed", "1"},
                                       {"pmove_msec", "8"},
                                       {"handicap", "100"},
                                       {"vl_mp_interferenceoff", "3"},
                                       {"g_killWallbug", "1"},
                                       {"sv_maxclients", "1"}}) {
        // Both `set` and `seta` are tried, and neither may move the value to 7.
        Test_Run(Str_Format("set %s 7; seta %s 7", name, name));
        EXPECT_STREQ(Cvar_GetStringValue(name), pinned) << name;
    }
    // A bare `wait` carries the rest of the line over to the next Test_Run, even an empty one,
    // while `wait 0` in the table above let its line finish in the same run.
    EXPECT_EQ(Test_Run("wait; echo later"), "");
    EXPECT_EQ(Test_Run(""), "later\n");
}

TEST_F(Console, BindingsSendPressesAndReleases) {
    // Commands the console does not know end up here, which makes their exact text visible; the
    // bar marks where each one ends.
    com_hooks.unknownCommand = [](const char* line) { Com_Printf("%s|", line); };
    Key_SetBinding('x', "+a; say b;+c");
    Key_ExecuteBinding('x', true, 5);
    Key_ExecuteBinding('x', false, 9);
    // Each part that begins with '+' gets the key number (120 is 'x') and the time added. The
    // release repeats those parts with '-' and leaves out `say b`, which has nothing to undo.
    EXPECT_EQ(Test_Run(""), "+a 120 5|say b|+c 120 5|-a 120 9|-c 120 9|");
}

TEST_F(Console, OwnersTakeOverWhatUsersAndModulesCreated) {
    Test_Run("set mine 5; set locked 5");
    // An owner without special flags keeps the user's 5 and supplies just the default; with
    // CVAR_ROM the owner's own value wins.
    EXPECT_STREQ(Cvar_Get("mine", "1", 0)->text, "5");
    EXPECT_STREQ(Cvar_Get("locked", "1", CVAR_ROM)->text, "1");

    vmCvarCopy_t copy = {};
    Cvar_RegisterForVM(&copy, "theirs", "2", CVAR_PROTECTED, true);
    Cvar_SetFloatFromVM("theirs", 3);
    Cvar_Update(copy, true);
    EXPECT_STREQ(copy.text, "3");

    // The restart puts `mine` back to the owner's default of 1, not to the 5 the user first gave,
    // and drops `theirs`, which no engine code had asked for.
    Cvar_Restart(true);
    EXPECT_STREQ(Cvar_GetStringValue("mine"), "1");
    EXPECT_EQ(Cvar_FindVar("theirs"), nullptr);
}

TEST_F(Console, ModulesCannotReachWhatIsProtected) {
    vmCvarCopy_t copy = {};
    Cvar_RegisterForVM(&copy, "fs_homepath", "", 0, true);
    // Walks the handles upwards from 0 until Cvar_Update raises an error, which is what ends the
    // loop. No text copied out on the way may contain the name of the test's root folder.
    copy.handle = 0;
    while (!Test_Catch([&] { Cvar_Update(copy, true); })) {
        EXPECT_THAT(copy.text, Not(HasSubstr(core.RootPath().filename().string())));
        // A fresh copy for each handle keeps the text of the previous variable from being mistaken
        // for this one's.
        copy = {.handle = copy.handle + 1};
    }
    Cvar_SetFromVM("vm_rtChecks", "0");
    EXPECT_EQ(com.vm_rtChecks->intValue, 15);
    EXPECT_THAT(Test_ErrorOf([] { Cmd_RemoveCommandRestricted("echo"); }), HasSubstr("Restricted source"));
}

// Deliberate, see docs/choices.md: a module may set what is read-only to the console.
TEST_F(Console, ModulesMaySetWhatIsReadOnlyToPeople) {
    Cvar_Get("locked", "1", CVAR_ROM);
    EXPECT_EQ(Test_Run("set locked 2"), "locked is read only.\n");
    // The variable that has just refused the console accepts the same kind of change here, so the
    // refusal depends on who asks.
    Cvar_SetFromVM("locked", "3");
    EXPECT_STREQ(Cvar_GetStringValue("locked"), "3");
}

// Deliberate, see docs/choices.md: values with quotes or line breaks are left out.
TEST_F(Console, TheConfigurationHoldsNothingThatWouldRunAsACommand) {
    // A semicolon inside quotes does not end a command, so this value can be written. The quote in
    // the next value would close its string early and leave `quit` as a command, and the line
    // break in the binding would do the same.
    Cvar_Get("fine", "a; b", CVAR_ARCHIVE);
    Cvar_Get("hostile", "x\"; quit", CVAR_ARCHIVE);
    Key_SetBinding('x', "a\nquit");
    std::string file;
    Key_WriteBindings(file);
    Cvar_WriteArchiveVars(file);
    EXPECT_THAT(file, AllOf(HasSubstr("seta fine \"a; b\"\r\n"), Not(HasSubstr("quit")), Not(HasSubstr("com_blood"))));
}

// Deliberate, see docs/choices.md: text before the first '+' is dropped.
TEST_F(Console, TheCommandLineIsSplitAtPlusSigns) {
    // The '+' inside quotes does not split, and a line break splits just as a '+' does, so `echo
    // c` becomes a command of its own.
    Com_ParseCommandLine("dropped +echo \"a+b\" +set x 1 +cl_title My Game +seta rconPassword2 secret +safe\necho c");
    Com_ScanWindowSettings();
    EXPECT_EQ(com.windowTitle + '|' + com.secondRconPassword, "My Game|secret");
    EXPECT_TRUE(Com_SafeMode());
    // The queue runs the two echoes. Neither x nor rconPassword2 exists as a variable afterwards;
    // the password was picked up by the scan above and is kept in `com`.
    Com_QueueStartupCommands();
    EXPECT_EQ(Test_Run("print x; print rconPassword2"),
              "a+b\nc\nCvar x does not exist.\nCvar rconPassword2 does not exist.\n");
}

// Deliberate, see docs/choices.md: a match longer than the field is cut.
TEST_F(Console, CompletionExtendsTheLastWord) {
    core.AddFile("dm/one.cfg", "");
    Test_Run("set zebra \"a;b\"; bind F1 screenshot");
    Cvar_Get(std::string(900, 'q').c_str(), "", 0);
    // A single match gets a space after it. "com_maxf" fits two names, so it grows to their common
    // part and gets none. After a complete name and a space, the present value or binding is
    // filled in, with quotes where it holds a semicolon. The 900-letter name is cut to 510 letters
    // behind the backslash.
    const std::pair<const char*, std::string> cases[] = {
        {"CVARL", "\\cvarlist "},
        {"/com_maxf", "\\com_maxfps"},
        {"echo a; unbinda", "\\echo a; unbindall "},
        {"exec def", "\\exec default.cfg "},
        {"zeb", "\\zebra "},
        {"zebra ", "\\zebra \"a;b\" "},
        {"bind kp_eq", "\\bind KP_EQUALS "},
        {"bind F1 ", "\\bind F1 screenshot "},
        {"toggle zeb", "\\toggle zebra "},
        {"qq", '\\' + std::string(510, 'q')},
    };
    for (const auto& [typed, completed] : cases) {
        editField_t field = FieldWith(typed);
        Field_AutoComplete(field);
        EXPECT_EQ(field.buffer, completed);
        EXPECT_EQ(field.cursor, std::ssize(completed));
    }
    EXPECT_THAT(Test_TakeOutput(),
                HasSubstr("]\\com_maxfps\n    com_maxfps = \"125\"\n    com_maxfpsUnfocused = \"60\"\n"));
}

// Deliberate, see docs/choices.md: bad lengths and cursors are damage.
TEST_F(Console, HistorySurvivesItsFileAndDamageToIt) {
    for (int i = 0; i < 40; ++i)
        Com_AddToHistory(FieldWith(Str_Format(" say \"%d\"; // x", i / 2 * 2 + (i > 5 && i % 2))));
    Com_ResetHistory();
    editField_t field;
    int count = 0;
    while (Com_HistoryPrev(field)) ++count;
    EXPECT_EQ(count, 32);
    // The call that fails at the end of the history leaves the field alone, so it still holds the
    // oldest line.
    EXPECT_STREQ(field.buffer, " say \"8\"; // x");

    // An entry is cursor, scroll, length and text. The first one is repaired: cursor 400 becomes
    // 2, the length of "ok", and scroll -3 becomes 0. The second has a length beyond the end, a
    // negative length or a negative cursor, and is dropped without harming the first.
    for (const char* damage : {"1 0 9 short", "1 0 -2 ab ", "-1 0 2 ab "}) {
        core.AddFile("y3history", std::string{"400 -3 2 ok "} + damage);
        Com_ResetHistory();
        EXPECT_TRUE(Com_HistoryPrev(field) && !Com_HistoryPrev(field));
        EXPECT_EQ(Str_Format("%s %d %d", field.buffer, field.cursor, field.scroll), "ok 2 0");
        EXPECT_TRUE(Com_HistoryNext(field) && field.buffer[0] == '\0');
    }
}

// A first start has no history file; one that is there and too long to read is reported.
TEST_F(Console, HistoryIsMissedOnlyWhenItsFileCannotBeRead) {
    editField_t field;
    EXPECT_FALSE(Com_HistoryPrev(field));
    EXPECT_EQ(Test_TakeOutput(), "");

    core.AddFile("y3history", std::string(16800, '1'));
    Com_ResetHistory();
    EXPECT_FALSE(Com_HistoryPrev(field));
    EXPECT_EQ(Test_TakeOutput(), "Couldn't read y3history.\n");
}

TEST_F(Console, EventsMergeMotionAndKeepTheirOrder) {
    Sys_QueEvent(1, SE_MOUSE, 1, 2);
    Sys_QueEvent(2, SE_MOUSE, 10, 20);
    Sys_QueEvent(3, SE_KEY, 'a', 1);
    // Called while events are waiting: the first three must still come out ahead of the mouse
    // event queued after it.
    Com_Milliseconds();
    Sys_QueEvent(4, SE_MOUSE, 5, 5);

    std::string seen;
    for (systemEvent_t event; (event = Com_GetEvent()).type != SE_NONE;)
        seen += Str_Format("%d:%d ", event.time, event.value);
    // The two motions add up to 1 + 10 = 11 and carry the later time, 2. The key stands between
    // them and the last motion, which stays separate.
    EXPECT_EQ(seen, "2:11 3:97 4:5 ");

    // One event more than the queue holds. The oldest is given up for the newest, so the next
    // event read has time 2, although the message names time 129.
    for (int i = 1; i <= 129; ++i) Sys_QueEvent(i, SE_CHAR, 0, 0);
    EXPECT_EQ(Test_TakeOutput(), "Sys_QueEvent(type=SE_CHAR,keys=(0,0),time=129): overflow\n");
    EXPECT_EQ(Com_GetEvent().time, 2);
    while (Com_GetEvent().type != SE_NONE) continue;
}

TEST_F(Console, RedirectedTextComesInBoundedPieces) {
    // Six bytes leave room for five characters and the terminator. "ab" and "cd" fit together,
    // "ef" would make six and sends them off first, and the long text is cut to "01234". What the
    // callback prints goes to the normal output and not back into the buffer.
    Com_BeginRedirect(6, [](const char* text) { Com_Printf("[%s]", text); });
    for (const char* text : {"ab", "cd", "ef", "0123456789"}) Com_Printf("%s", text);
    Com_EndRedirect();
    EXPECT_EQ(Test_TakeOutput(), "[abcd][ef][01234]");
}

}  // namespace
