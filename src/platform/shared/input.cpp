/*
 * Decides in each frame whether the game holds the mouse, and turns what the devices report into
 * engine events. The mouse has two levels of state: started, from Input_Start to Input_Stop, and
 * active, which IN_Frame alone turns on. ReleaseIfActive is the one way back from active, whether
 * the cause is a failed condition, a lost focus or a stop. Keys, characters, wheel notches and
 * motion each pass their own filter and then go to Sys_QueEvent.
 */
#include "platform/shared/input.h"

#include <cstdlib>
#include <utility>

#include "abi/client.h"
#include "abi/keys.h"
#include "base/print.h"
#include "base/scalar.h"
#include "common/events.h"
#include "common/state.h"
#include "platform/shared/display.h"
#include "platform/window.h"

namespace {

struct {
    bool started = false;
    // While set, a Mouse_Release is still owed to the target.
    bool active = false;
    // The sum of motion under in_lagged that IN_Frame has yet to queue.
    screenPoint_t heldMotion;
    bool wheelDown = false;  // for in_logitechbug
} mouse;

void Input_Restart_f() {
    Input_Stop();
    Input_Start();
}

constexpr commandDefinition_t COMMANDS[] = {{"minimize", Sys_MinimizeCommand}, {"in_restart", Input_Restart_f}};

// Asked anew in each frame, so a grab ends in the next frame after any one of these conditions
// fails, and comes back once they all hold.
bool MayGrab() {
    return com.windowFocused && !com.windowMinimized && !Input_ConsoleFreesMouse() && !Cvar_IsOn(sys_input.nograb) &&
           Cvar_IsOn(sys_input.mouse);
}

void ReleaseIfActive() {
    if (!mouse.active) return;
    // Cleared before the release, so that a call that leads back here finds nothing to do. Held
    // motion is dropped, or it would turn the view after the next grab.
    mouse.active = false;
    mouse.heldMotion = {};
    Mouse_Release();
}

void QueueMotion(int time, screenPoint_t motion) {
    // No event for standing still, which lets IN_Frame pass on the held motion without looking at
    // it.
    if (motion != screenPoint_t{}) Sys_QueEvent(time, SE_MOUSE, motion.x, motion.y);
}

int WheelKey(int notches) {
    return notches > 0 ? K_MWHEELUP : K_MWHEELDOWN;
}

}  // namespace

void Input_CreateVariables() {
    constexpr uint32_t SAVED_IF_CHANGED = CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;
    sys_input = {.mouse = Cvar_GetInteger("in_mouse", "1", CVAR_ARCHIVE | CVAR_LATCHED, "-1", "1"),
                 .nograb = Cvar_Get("in_nograb", "0", 0),
                 .lagged = Cvar_Get("in_lagged", "0", 0),
                 .logitechbug = Cvar_Get("in_logitechbug", "0", SAVED_IF_CHANGED),
                 .minimize = Cvar_Get("in_minimize", "", CVAR_ARCHIVE | CVAR_LATCHED),
                 .blockWinKey = Cvar_Get("in_blockWinKey", "1", SAVED_IF_CHANGED),
                 .useInGamePrintScrn = Cvar_Get("in_useInGamePrintScrn", "1", SAVED_IF_CHANGED),
                 .forceCharset = Cvar_Get("in_forceCharset", "1", SAVED_IF_CHANGED)};
    Cvar_SetDescription(sys_input.mouse,
                        "Mouse data input source:\n  0 - disable mouse input\n  1 - di/raw mouse\n -1 - win32 mouse");
    Cvar_SetDescription(sys_input.lagged,
                        "Mouse movement processing order:\n 0 - before rendering\n 1 - before framerate limiter");
}

void Input_Start() {
    Input_CreateVariables();
    Cmd_AddCommands(COMMANDS);
    Sys_SetMinimizeHotKey(*sys_input.minimize);

    Com_DevPrintf("\n------- Input Initialization -------\n");
    mouse.started = sys_input.mouse->intValue != MOUSE_OFF;
    if (mouse.started) {
        Mouse_Startup();
    } else {
        Com_DevPrintf("Mouse control not active.\n");
    }
    Com_DevPrintf("------------------------------------\n");
    // The current value has just been applied, so it no longer counts as a change.
    sys_input.mouse->modified = false;
}

void Input_Stop() {
    // The grab ends before the source is given up. Both steps check their flags, so a second stop
    // skips them.
    ReleaseIfActive();
    if (mouse.started) Mouse_Shutdown();
    mouse.started = false;
    Cmd_RemoveCommands(COMMANDS);
}

void IN_Frame() {
    if (!mouse.started) return;
    if (!MayGrab()) return ReleaseIfActive();

    if (!mouse.active) Mouse_Activate();
    mouse.active = true;
    // Polling comes before the exchange, so motion that a poll adds under in_lagged still leaves
    // in this frame. The exchange empties the sum, so nothing is queued twice.
    Mouse_Poll();
    QueueMotion(0, std::exchange(mouse.heldMotion, {}));
}

void Input_QueueKey(int time, int key, bool down) {
    if (key != 0) Sys_QueEvent(time, SE_KEY, key, down);
}

void Input_QueueStroke(int time, keyStroke_t stroke, bool down) {
    Input_QueueKey(time, Sys_ScanCodeToKey(stroke, sys_hooks.keyCatcher() != 0), down);
}

void Input_QueueCharacter(int time, typedCharacter_t typed) {
    const int character = Sys_TranslateCharacter(typed, sys_input.forceCharset->intValue);
    if (character != 0) Sys_QueEvent(time, SE_CHAR, character, 0);
}

bool Input_TakesWindowsKey() {
    // While the console, a menu or a message has the keyboard, the Windows keys are left to the
    // desktop.
    return Cvar_IsOn(sys_input.blockWinKey) && !(sys_hooks.keyCatcher() & (CATCH_CONSOLE | CATCH_UI | CATCH_MESSAGE));
}

bool Input_TakesPrintScreen() {
    return Cvar_IsOn(sys_input.useInGamePrintScrn);
}

void Input_AddMotion(int time, int x, int y) {
    if (!Cvar_IsOn(sys_input.lagged)) return QueueMotion(time, {x, y});
    // Wraps around instead of overflowing, which would be undefined for a signed sum.
    mouse.heldMotion = {Math_WrapAdd(mouse.heldMotion.x, x), Math_WrapAdd(mouse.heldMotion.y, y)};
}

void Input_QueueWheel(int time, int notches) {
    // The sign picks the key and the size the count: -2 gives two strokes of K_MWHEELDOWN, and 0
    // gives none.
    for (int i = 0; i < std::abs(notches); ++i) {
        Input_QueueKey(time, WheelKey(notches), true);
        Input_QueueKey(time, WheelKey(notches), false);
    }
}

void Input_QueueWindowWheel(int time, int notches) {
    if (!Cvar_IsOn(sys_input.logitechbug)) return Input_QueueWheel(time, notches);

    // Some drivers report every notch twice.
    for (int i = 0; i < std::abs(notches); ++i) {
        // The state outlasts the call: the first report of a notch becomes the press and its
        // repetition the release, so two reports make one stroke.
        mouse.wheelDown = !mouse.wheelDown;
        Input_QueueKey(time, WheelKey(notches), mouse.wheelDown);
    }
}

bool Input_ConsoleFreesMouse() {
    // Fullscreen on a single monitor leaves no desktop to point at, so the mouse stays with the
    // game there.
    return (sys_hooks.keyCatcher() & CATCH_CONSOLE) && (!sys_display.fullscreen || sys_display.monitorCount > 1);
}

bool Mouse_IsGrabbed() {
    // Turning in_nograb on counts at once, even before IN_Frame has released the mouse.
    return mouse.active && !Cvar_IsOn(sys_input.nograb);
}

void Mouse_OnFocusChange(bool focused) {
    if (!focused) ReleaseIfActive();
}

void Sys_MinimizeCommand() {
    if (sys_hooks.mayMinimize()) Sys_MinimizeWindow();
}
