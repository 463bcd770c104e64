/*
 * Turns button commands into what a user command needs: the share of its time for which a button
 * was held, and a bit for each action button. Commands arrive through RunButtonCommand and change
 * the shared input record, which the functions at the end read and partly reset.
 * IN_BeginCommandTime has to come first for each user command, because IN_ButtonFraction divides
 * by the span that it stores.
 */
#include "client/input/buttons.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/state.h"

namespace {

constexpr int NO_HOLDER = 0;
constexpr int HELD_BY_HAND = -1;  // the command was typed, without a key
constexpr uint32_t LONGEST_COMMAND_MSEC = 200;

// active is true exactly while one of the holders is set. wasPressed outlasts the release, until
// IN_TakeActionBits reads it.
struct inputButton_t {
    std::array<int, 2> holders = {};
    int downTime = 0;  // 0 when unknown
    int heldTime = 0;  // not yet in a command
    bool active = false;
    bool wasPressed = false;
};

struct {
    std::array<inputButton_t, IN_BUTTON_COUNT> buttons = {};
    int previousFrameTime = 0;
    // Starts at 1 and never falls below it, since IN_ButtonFraction divides by it.
    int frame_msec = 1;
} input;

struct buttonName_t {
    const char* name;
    int id;
};

constexpr buttonName_t BUTTON_NAMES[] = {
    {"forward", IN_FORWARD},
    {"back", IN_BACK},
    {"moveleft", IN_MOVE_LEFT},
    {"moveright", IN_MOVE_RIGHT},
    {"moveup", IN_MOVE_UP},
    {"movedown", IN_MOVE_DOWN},
    {"left", IN_TURN_LEFT},
    {"right", IN_TURN_RIGHT},
    {"lookup", IN_LOOK_UP},
    {"lookdown", IN_LOOK_DOWN},
    {"strafe", IN_STRAFE},
    {"speed", IN_SPEED},
    {"attack", IN_FIRST_ACTION},
    {"button0", IN_FIRST_ACTION},
    {"button1", IN_FIRST_ACTION + 1},
    {"button2", IN_FIRST_ACTION + 2},
    {"button3", IN_FIRST_ACTION + 3},
    {"button4", IN_FIRST_ACTION + 4},
    {"button5", IN_FIRST_ACTION + 5},
    {"button6", IN_FIRST_ACTION + 6},
    {"button7", IN_FIRST_ACTION + 7},
    {"button8", IN_FIRST_ACTION + 8},
    {"button9", IN_FIRST_ACTION + 9},
    {"button10", IN_FIRST_ACTION + 10},
    {"button11", IN_FIRST_ACTION + 11},
    {"button12", IN_FIRST_ACTION + 12},
    {"button13", IN_FIRST_ACTION + 13},
    {"button14", IN_FIRST_ACTION + 14},
    {"button15", IN_FIRST_ACTION + 15},
};

void IN_ButtonDown(inputButton_t& button) {
    const int key = *Cmd_Argv(1) == '\0' ? HELD_BY_HAND : Str_ToInt(Cmd_Argv(1));
    // A repeated press of a key that already holds the button changes nothing, so the first
    // downTime stands.
    if (std::ranges::count(button.holders, key) > 0) return;

    const auto free = std::ranges::find(button.holders, NO_HOLDER);
    if (free == button.holders.end()) {
        Com_Printf("Three keys down for a button!\n");
        return;
    }
    *free = key;
    // A second key joins a button that is already down and must not restart its time.
    if (std::exchange(button.active, true)) return;

    button.downTime = Str_ToInt(Cmd_Argv(2));
    button.wasPressed = true;
}

void IN_ButtonUp(inputButton_t& button) {
    // A release typed without a key lets go of both holders and adds no held time.
    if (*Cmd_Argv(1) == '\0') {
        button.holders = {};
        button.active = false;
        return;
    }

    const auto holder = std::ranges::find(button.holders, Str_ToInt(Cmd_Argv(1)));
    if (holder == button.holders.end()) return;
    *holder = NO_HOLDER;
    // Another key still holds the button, so its time runs on.
    if (button.holders != decltype(button.holders){}) return;

    button.active = false;
    const int upTime = Str_ToInt(Cmd_Argv(2));
    // Down at 1000 and up at 1012 adds 12 ms. A release without a time, as Key_ClearStates causes,
    // counts as half the last span: 8 ms of 16.
    const int held = upTime != 0 ? Math_WrapSubtract(upTime, button.downTime) : input.frame_msec / 2;
    button.heldTime = Math_WrapAdd(button.heldTime, held);
}

// All buttons share this handler, which knows from the command's name what is meant.
void RunButtonCommand() {
    const std::string_view command = Cmd_Argv(0);
    for (const buttonName_t& entry : BUTTON_NAMES) {
        // Two names may share one button: "+attack" and "+button0" both press IN_FIRST_ACTION.
        if (Str_EqualNoCase(command.substr(1), entry.name))
            (command[0] == '+' ? IN_ButtonDown : IN_ButtonUp)(input.buttons[entry.id]);
    }
}

void ForEachButtonCommand(const nameVisitor_t& visit) {
    for (const buttonName_t& entry : BUTTON_NAMES) {
        for (const char sign : {'+', '-'}) visit((sign + std::string{entry.name}).c_str());
    }
}

}  // namespace

void IN_AddButtons() {
    input = {};
    ForEachButtonCommand([](const char* name) { Cmd_AddCommand(name, RunButtonCommand); });
}

void IN_RemoveButtons() {
    input = {};
    ForEachButtonCommand(Cmd_RemoveCommand);
}

int IN_BeginCommandTime() {
    // A step backwards counts as a long one.
    const auto elapsed = static_cast<uint32_t>(Math_WrapSubtract(com.frameTime, input.previousFrameTime));
    input.previousFrameTime = com.frameTime;
    // As unsigned, -5 becomes 4294967291 and is cut to 200, while two commands at the same time
    // give 1 instead of 0.
    return input.frame_msec = static_cast<int>(std::clamp(elapsed, 1u, LONGEST_COMMAND_MSEC));
}

bool IN_IsHeld(buttonId_t id) {
    return input.buttons[id].active;
}

float IN_ButtonFraction(buttonId_t id) {
    inputButton_t& button = input.buttons[id];
    int msec = std::exchange(button.heldTime, 0);
    if (button.active) {
        // Moving downTime up to now leaves just the rest of the hold for the next command.
        const int since = std::exchange(button.downTime, com.frameTime);
        // Without a known press time the button counts as held for the whole span.
        msec = since == 0 ? input.frame_msec : Math_WrapAdd(msec, Math_WrapSubtract(com.frameTime, since));
    }
    // 12 ms of a 16 ms span give 0.75. The clamp matters after a long frame: 500 ms held against a
    // span cut to 200 would give 2.5.
    return Math_ClampFloat(0, 1, static_cast<float>(msec) / static_cast<float>(input.frame_msec));
}

int32_t IN_TakeActionBits() {
    int32_t bits = 0;
    for (int i = 0; i < ACTION_BUTTON_COUNT; ++i) {
        inputButton_t& button = input.buttons[IN_FIRST_ACTION + i];
        // The exchange stands first so that it also runs while the button is held. Otherwise the
        // flag would survive and report the button once more after its release.
        if (std::exchange(button.wasPressed, false) || button.active) bits |= 1 << i;
    }
    return bits;
}
