/*
 * Opens, closes and slides the console panel, fits its command line between the clocks and
 * registers the console commands. The state is shared through con_panel, which the drawing code
 * reads. The CATCH_CONSOLE bit of the key catcher says whether the panel should be open:
 * Con_Toggle flips it and picks the target height, and Con_RunConsole moves the current height
 * towards the target frame by frame. Con_Init has to create the cvars before the other functions
 * read them.
 */
#include "client/console/console.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/path.h"
#include "base/print.h"
#include "client/client.h"
#include "client/console/filters.h"
#include "client/console/panel.h"
#include "client/console/text.h"
#include "client/input/keys.h"
#include "client/input/lines.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/keys.h"
#include "common/state.h"

// Con_Init fills in its cvar pointers and Con_Shutdown resets them, so it is usable only between
// the two.
consolePanel_t con_panel;

namespace {

constexpr int NARROWEST_FIELD_WITH_CLOCKS = 11;

std::string PlainText() {
    std::string dump;
    const consoleExtent_t extent = Con_Extent();
    for (int number = extent.oldest; number <= extent.newest; ++number) {
        for (const consoleCell_t& cell : Con_Line(number)) dump += cell.character;
        // Cuts the padding behind the line. If there is nothing but spaces so far, the search
        // gives npos, and npos + 1 wraps to 0, which empties the text as intended. The line break
        // of an earlier line stops the search.
        dump.erase(dump.find_last_not_of(' ') + 1);
        dump += "\r\n";
    }
    return dump;
}

void Con_Dump_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("usage: condump <filename>\n");
        return;
    }
    char name[MAX_OS_PATH];
    Y_strncpyz(name, Cmd_Argv(1));
    Path_AddDefaultExtension(name, ".txt");

    // Tested after the name was cut to size and given its default extension, so the check sees the
    // name that is really written.
    if (const std::string extension{Path_GuardedExtension(name, false)}; !extension.empty()) {
        Com_Printf("%s: Invalid filename extension '%s'.\n", "Con_Dump_f", extension.c_str());
        return;
    }
    const std::string text = PlainText();
    const fileSave_t save = FS_SaveFile(name, Bytes_OfText(text));
    if (save.result == SAVE_NOT_OPENED) Com_Printf("ERROR: couldn't open %s.\n", name);
    FS_ReportSave(name, save);
    if (save.result == SAVE_DONE) Com_Printf("Dumped console text to %s.\n", name);
}

void CompleteDumpName(const char*, int wordNumber) {
    // Word 1 is the command itself, word 2 the file name.
    if (wordNumber == 2) Field_CompleteFilename("", "txt", false, FS_LIST_DIRS | FS_LIST_IGNORE_PURE);
}

// Con_Init and Con_Shutdown both use this table, so a command added here is also removed again.
constexpr commandDefinition_t COMMANDS[] = {
    {"clear", Con_ClearText},
    {"clearnotify", Con_ClearNotify},
    {"condump", Con_Dump_f, CompleteDumpName},
    {"toggleconsole", Con_Toggle},
    {"messagemode", [] { Message_Toggle(CHAT_TO_ALL); }},
    {"messagemode2", [] { Message_Toggle(CHAT_TO_TEAM); }},
    {"messagemode3", [] { Message_Toggle(CHAT_TO_AIMED_AT); }},
    {"messagemode4", [] { Message_Toggle(CHAT_TO_ATTACKER); }},
    {"pcre_version", Con_PrintFilterVersion_f},
};

// Heights are fractions of the window's height, held between 0.1 and 1.0 so that an open panel
// can't vanish.
cvar_t* CreateHeight(const char* name, const char* defaultValue) {
    return Cvar_GetFloat(name, defaultValue, CVAR_ARCHIVE_CHANGED, "0.1", "1.0");
}

// With several modifiers held, Shift wins over Ctrl and Ctrl over Alt.
const cvar_t& HeightOfHeldModifier() {
    if (Key_IsDown(K_SHIFT)) return *con_panel.heightShift;
    if (Key_IsDown(K_CTRL)) return *con_panel.heightCtrl;
    return Key_IsDown(K_ALT) ? *con_panel.heightAlt : *con_panel.heightPlain;
}

}  // namespace

void Con_Init() {
    con_panel.notifyTime = Cvar_Get("con_notifyTime", "3", CVAR_ARCHIVE);
    con_panel.notifyLines = Cvar_GetInteger("con_notifyLines", "3", CVAR_ARCHIVE, "0", "64");
    con_panel.notifyX = Cvar_Get("con_notifyX", "0", CVAR_ARCHIVE);
    con_panel.notifyY = Cvar_Get("con_notifyY", "0", CVAR_ARCHIVE);
    con_panel.notifyKeep = Cvar_Get("con_notifyKeep", "0", CVAR_ARCHIVE);
    con_panel.togglespeed = Cvar_Get("con_togglespeed", "3", 0);
    con_panel.heightPlain = CreateHeight("con_height", "0.5");
    con_panel.heightShift = CreateHeight("con_heightShift", "0.5");
    con_panel.heightCtrl = CreateHeight("con_heightCtrl", "0.25");
    con_panel.heightAlt = CreateHeight("con_heightAlt", "1.0");
    con_panel.timedisplay = Cvar_Get("con_timedisplay", "3", CVAR_ARCHIVE_CHANGED);
    con_panel.openHeight = con_panel.heightPlain->floatValue;

    Con_InitText();
    Field_Clear(Console_Line());
    Con_SetFieldWidth();
    Cmd_AddCommands(COMMANDS);
}

void Con_Shutdown() {
    Cmd_RemoveCommands(COMMANDS);
    Con_ShutdownText();
    con_panel = {};
}

void Con_Toggle() {
    // Tests for the console bit alone: if something else also catches keys, there is something to
    // show behind the panel and it may close.
    if (cls.state == CONN_DISCONNECTED && Key_GetCatcher() == CATCH_CONSOLE) return;

    Field_Clear(Console_Line());
    Con_SetFieldWidth();
    if (!Cvar_IsOn(con_panel.notifyKeep)) Con_ClearNotify();
    con_panel.openHeight = HeightOfHeldModifier().floatValue;
    // Flips the console's bit only, so a menu or chat line underneath keeps its own.
    Key_SetCatcher(Key_GetCatcher() ^ CATCH_CONSOLE);
}

void Con_Close() {
    if (!Cvar_IsOn(com.cl_running)) return;

    Field_Clear(Console_Line());
    Con_ClearNotify();
    Key_SetCatcher(Key_GetCatcher() & ~CATCH_CONSOLE);
    // Skips the slide that Con_RunConsole would otherwise perform.
    con_panel.height = 0;
}

void Con_SetFieldWidth() {
    const int wanted = con_panel.timedisplay->intValue;
    const int columns = Con_ColumnsOfWindow();
    const int rest = columns - (wanted & CLOCK_AT_PROMPT ? PROMPT_CLOCK_COLUMNS : 0) -
                     (wanted & CLOCK_IN_CORNER ? CORNER_CLOCK_COLUMNS : 0);

    // Clocks give way to typing. If they leave 11 columns they stay; if they leave 10, both go and
    // the line gets the full width. The drawing code reads the result from clocks, not from the
    // cvar.
    const bool roomy = rest >= NARROWEST_FIELD_WITH_CLOCKS;
    con_panel.clocks = roomy ? wanted : 0;
    Console_Line().visibleWidth = roomy ? rest : columns;
}

void Con_RunConsole() {
    const float goal = Key_GetCatcher() & CATCH_CONSOLE ? con_panel.openHeight : 0;
    // The speed is in window heights per second: at 3, a frame of 20 msec moves the panel by 0.06.
    // The lower limit of 0 matters because a negative step would turn the bounds of the clamp
    // below around, which std::clamp doesn't allow.
    const float step =
        std::max(static_cast<float>(cls.realFrameTime) * con_panel.togglespeed->floatValue * 0.001f, 0.0f);
    // Lands on the goal without overshooting: from 0.48 with a step of 0.06 the range is 0.42 to
    // 0.54, so a goal of 0.5 is met exactly. Closing likewise ends at exactly 0, which
    // Con_DrawConsole tests for.
    con_panel.height = std::clamp(goal, con_panel.height - step, con_panel.height + step);
}
