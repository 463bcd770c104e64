/*
 * Edits the console line and the chat line and turns what is entered into commands. Console keys
 * are tried as fixed keys, then history, then scrolling, and at last go to the field itself; Enter
 * puts the text into the command buffer. Chat text goes to the server as a reliable command
 * instead. Both fields share one struct with the audience and the listener, which Message_Toggle
 * sets before ChatCommand reads them.
 */
#include "client/input/lines.h"

#include "base/print.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/console/console.h"
#include "client/input/field.h"
#include "client/input/keys.h"
#include "client/modules/modules.h"
#include "client/screen/screen.h"
#include "client/state.h"
#include "common/cvar.h"
#include "common/keys.h"

namespace {

// What is left of the screen beside the prompts.
constexpr int CHAT_COLUMNS = 30;
constexpr int TEAM_CHAT_COLUMNS = 25;

struct {
    editField_t console;
    editField_t chat;
    chatAudience_t audience = CHAT_TO_ALL;
    int listener = 0;  // the client that a private message is for
} lines;

bool IsEnter(int key) {
    return key == K_ENTER || key == K_KP_ENTER;
}

bool IsCommand(std::string_view line) {
    return line.starts_with('\\') || line.starts_with('/');
}

// A server can create the variable, so only a number is taken from it.
std::string ChatCommandOfHeldKeys() {
    // Ctrl picks the team and Ctrl with Shift the tracked player; Shift alone still speaks to
    // everyone.
    if (!Key_IsDown(K_CTRL)) return "cmd say";
    if (!Key_IsDown(K_SHIFT)) return "cmd say_team";
    return Str_Format("cmd tell %i", Cvar_GetIntegerValue("vl_mp_TrackPlayerNum"));
}

// In a game a line without a slash is chat; anywhere else it can only be a command.
void EnterConsoleLine() {
    editField_t& field = lines.console;
    if (field.buffer[0] == '\0') {
        Com_Printf("]\n");
        return;
    }
    // Outside a game "map x" becomes "\map x" in the field itself, so the history keeps the slash
    // too. Str_Format finishes its own string before the copy, so the field can be both source and
    // target.
    if (cls.state != CONN_ACTIVE && !IsCommand(field.buffer)) {
        Y_strncpyz(field.buffer, Str_Format("\\%s", field.buffer));
        field.cursor = std::min(field.cursor + 1, MAX_EDIT_LINE - 1);
    }

    // One leading slash of either kind is dropped: "/quit" is echoed as "]\quit" and runs as
    // "quit".
    if (IsCommand(field.buffer)) {
        Com_Printf("]\\%s\n", field.buffer + 1);
        Cbuf_AddText(Str_Format("%s\n", field.buffer + 1));
    } else {
        Cbuf_AddText(Str_Format("%s %s\n", ChatCommandOfHeldKeys().c_str(), field.buffer));
    }

    // The history must take the line before the field is cleared.
    Com_AddToHistory(field);
    Field_Clear(field);
    Con_SetFieldWidth();

    // The command may take long, and no frame would show that it has been entered.
    if (cls.state == CONN_DISCONNECTED) SCR_UpdateScreen();
}

// Has to run before HandleScrollKey, which would take the wheel with Shift held as plain
// scrolling.
bool HandleHistoryKey(int key) {
    const bool control = Key_IsDown(K_CTRL);
    const bool shift = Key_IsDown(K_SHIFT);
    if (key == K_UPARROW || key == K_KP_UPARROW || (control && key == 'p') || (shift && key == K_MWHEELUP)) {
        Com_HistoryPrev(lines.console);
    } else if (key == K_DOWNARROW || key == K_KP_DOWNARROW || (control && key == 'n') ||
               (shift && key == K_MWHEELDOWN)) {
        Com_HistoryNext(lines.console);
    } else {
        return false;
    }
    Con_SetFieldWidth();
    return true;
}

bool HandleScrollKey(int key) {
    const bool control = Key_IsDown(K_CTRL);
    if (key == K_PGUP || key == K_MWHEELUP) {
        Con_PageUp(control ? SCROLL_PAGE : 1);
    } else if (key == K_PGDN || key == K_MWHEELDOWN) {
        Con_PageDown(control ? SCROLL_PAGE : 1);
    } else if (control && key == K_HOME) {
        Con_Top();
    } else if (control && key == K_END) {
        Con_Bottom();
    } else {
        return false;
    }
    return true;
}

std::string ChatCommand() {
    switch (lines.audience) {
    case CHAT_TO_ALL: return "say";
    case CHAT_TO_TEAM: return "say_team";
    default: return Str_Format("tell %i", lines.listener);
    }
}

}  // namespace

editField_t& Console_Line() {
    return lines.console;
}

void Console_Key(int key) {
    if (key == 'l' && Key_IsDown(K_CTRL)) {
        Cbuf_AddText("clear\n");
    } else if (IsEnter(key)) {
        EnterConsoleLine();
    } else if (key == K_TAB) {
        Field_AutoComplete(lines.console);
    } else if (!HandleHistoryKey(key) && !HandleScrollKey(key)) {
        Field_KeyDownEvent(lines.console, key);
    }
}

void Message_Toggle(chatAudience_t audience) {
    if (audience == CHAT_TO_AIMED_AT || audience == CHAT_TO_ATTACKER) {
        const int listener = CL_CallCGame(audience == CHAT_TO_AIMED_AT ? CG_CROSSHAIR_PLAYER : CG_LAST_ATTACKER);
        // Leaving here changes neither the audience nor a line already open. The number is looked
        // up once, so the message stays with that client even if the player aims elsewhere while
        // typing.
        if (!CL_CGameRuns() || listener < 0 || listener >= MAX_CLIENTS) return;
        lines.listener = listener;
    }
    lines.audience = audience;
    lines.chat = {.visibleWidth = audience == CHAT_TO_TEAM ? TEAM_CHAT_COLUMNS : CHAT_COLUMNS};
    // The flip closes a line that was open, by then already emptied.
    Key_SetCatcher(Key_GetCatcher() ^ CATCH_MESSAGE);
}

editField_t& Message_Line() {
    return lines.chat;
}

bool Message_IsForTeam() {
    return lines.audience == CHAT_TO_TEAM;
}

void Message_Key(int key) {
    if (key != K_ESCAPE && !IsEnter(key)) {
        Field_KeyDownEvent(lines.chat, key);
        return;
    }
    // Enter on an empty line, or outside an active game, sends nothing but still closes the line,
    // as Escape does. The text must be sent before Field_Clear.
    if (IsEnter(key) && lines.chat.buffer[0] != '\0' && cls.state == CONN_ACTIVE)
        CL_AddReliableCommand(Str_Format("%s \"%s\"\n", ChatCommand().c_str(), lines.chat.buffer));

    Key_SetCatcher(Key_GetCatcher() & ~CATCH_MESSAGE);
    Field_Clear(lines.chat);
}
