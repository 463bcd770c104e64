/*
 * Passes key presses, releases and typed characters to the console, the menu, the game module, the
 * chat line or the key's binding. CL_KeyEvent and CL_CharEvent are the ways in, and the bits in
 * keys.catcher say who takes the input; where several are set, the order of the tests decides.
 * Changing the catcher or toggling the console releases the held keys through Key_ClearStates, so
 * that none stays down for a receiver that would miss its release.
 */
#include "client/input/keys.h"

#include "client/cinematics/cinematics.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/console/console.h"
#include "client/input/field.h"
#include "client/input/lines.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "common/keys.h"
#include "common/state.h"

namespace {

// Field_CharEvent would put this code into the text as a visible character; deleting is done by
// the K_DEL key event instead.
constexpr int DELETE_CHARACTER = 127;

struct {
    int catcher = 0;
    int heldCount = 0;
} keys;

bool Catches(keyCatch_t catcher) {
    return (keys.catcher & catcher) != 0;
}

bool IsConsoleKey(int key) {
    return key == K_CONSOLE || (key == K_ESCAPE && Key_IsDown(K_SHIFT));
}

bool SkipsCinematic(int key) {
    return cls.state == CONN_CINEMATIC && keys.catcher == 0 && !Cvar_IsOn(com.cameraMode) &&
           (key < K_COMMAND || key == K_MOUSE1);
}

void ToggleConsole() {
    Con_Toggle();
    // The keys held now would otherwise stay down in their bindings, and a player would keep
    // walking.
    Key_ClearStates();
}

void AbandonGame() {
    Cmd_ClearArgs();
    // Empties an earlier message, such as the one CheckTimeout sets, before the menu opens.
    Cvar_Set("com_errorMessage", "");
    if (cls.state == CONN_CINEMATIC) {
        SCR_StopCinematic();
        CL_CallUI(UI_SET_ACTIVE_MENU, MENU_MAIN);
    } else {
        CL_DisconnectToMenu();
    }
}

// The key goes to whatever holds the keys, and only leaves the game when nothing does: so a map download that the
// game waits for is called off with the game, and never under a menu or a chat line that merely closes.
void PressEscape() {
    if (Catches(CATCH_CONSOLE)) ToggleConsole();

    if (Catches(CATCH_MESSAGE)) {
        Message_Key(K_ESCAPE);
    } else if (Catches(CATCH_CGAME)) {
        Key_SetCatcher(keys.catcher & ~CATCH_CGAME);
        CL_CallCGame(CG_CATCHER_EVENT, 0);
    } else if (Catches(CATCH_UI)) {
        CL_CallUI(UI_KEY_EVENT, K_ESCAPE, true);
    } else if (cls.state == CONN_ACTIVE && !connection.playback.active) {
        // During demo playback this test fails and Escape goes on to AbandonGame, which ends the
        // demo.
        CL_CallUI(UI_SET_ACTIVE_MENU, MENU_INGAME);
    } else if (cls.state != CONN_DISCONNECTED) {
        AbandonGame();
    }
}

void DeliverPress(int key, int time) {
    if (Catches(CATCH_CONSOLE)) {
        Console_Key(key);
    } else if (Catches(CATCH_UI)) {
        CL_CallUI(UI_KEY_EVENT, key, true);
    } else if (Catches(CATCH_CGAME)) {
        CL_CallCGame(CG_KEY_EVENT, key, true);
    } else if (Catches(CATCH_MESSAGE)) {
        Message_Key(key);
    } else if (cls.state == CONN_DISCONNECTED) {
        // With no connection and no catcher, keys edit the console's line even though the console
        // does not catch them.
        Console_Key(key);
    } else {
        Key_ExecuteBinding(key, true, time);
    }
}

void PressKey(int key, int time) {
    keyState_t& state = Key_State(key);
    state.down = true;
    // Only the first press counts, not the repeats of a key that is kept down.
    if (++state.repeats == 1) ++keys.heldCount;

    if (IsConsoleKey(key)) {
        ToggleConsole();
    } else if (key == K_PRINT) {
        Cbuf_AddText(Key_IsDown(K_SHIFT) ? "screenshotBMP\n" : "screenshotBMP clipboard\n");
    } else if (SkipsCinematic(key)) {
        Cvar_Set("nextdemo", "");
        // With no catcher and the state CONN_CINEMATIC, this ends in AbandonGame, which stops the
        // cinematic and opens the main menu.
        PressEscape();
    } else if (key == K_ESCAPE) {
        PressEscape();
    } else {
        DeliverPress(key, time);
    }
}

// The binding hears of it whoever has the keyboard now, since it may have heard of the press.
void CL_KeyUpEvent(int key, int time) {
    // The state is reset before anything else is called, so a nested Key_ClearStates would not
    // release this key twice. A release without a press leaves the count alone.
    if (std::exchange(Key_State(key), {}).down) keys.heldCount = std::max(keys.heldCount - 1, 0);
    if (IsConsoleKey(key) || key == K_PRINT) return;

    // If the press went elsewhere, a button ignores this, as the key is not among its holders.
    if (cls.state != CONN_DISCONNECTED) Key_ExecuteBinding(key, false, time);
    if (Catches(CATCH_UI) && CL_UIRuns()) {
        CL_CallUI(UI_KEY_EVENT, key, false);
    } else if (Catches(CATCH_CGAME)) {
        CL_CallCGame(CG_KEY_EVENT, key, false);
    }
}

}  // namespace

void CL_KeyEvent(int key, bool down, int time) {
    if (!Key_IsValid(key) || !Cvar_IsOn(com.cl_running)) return;

    if (down) {
        PressKey(key, time);
    } else {
        CL_KeyUpEvent(key, time);
    }
}

void CL_CharEvent(int character) {
    if (character == DELETE_CHARACTER) return;

    if (Catches(CATCH_CONSOLE)) {
        Field_CharEvent(Console_Line(), character);
    } else if (Catches(CATCH_UI)) {
        // The flag tells a typed character from a key, as both reach the menu as UI_KEY_EVENT.
        CL_CallUI(UI_KEY_EVENT, character | KEY_CHARACTER_FLAG, true);
    } else if (Catches(CATCH_MESSAGE)) {
        Field_CharEvent(Message_Line(), character);
    } else if (cls.state == CONN_DISCONNECTED) {
        Field_CharEvent(Console_Line(), character);
    }
}

int Key_GetCatcher() {
    return keys.catcher;
}

void Key_SetCatcher(int catcher) {
    // Must come before the new value is stored: the releases go by keys.catcher, so they reach
    // whoever had the presses.
    if (catcher != keys.catcher) Key_ClearStates();
    keys.catcher = catcher;
}

void Key_ClearStates() {
    for (int key = 0; key < MAX_KEYS; ++key) {
        // Time 0 stands for an unknown time of release, which IN_ButtonUp counts as half a span.
        if (Key_IsDown(key)) CL_KeyUpEvent(key, 0);
    }
    keys.heldCount = 0;
}

bool Key_IsAnyDown() {
    return keys.heldCount > 0;
}
