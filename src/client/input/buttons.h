// Buttons: pairs of commands such as "+forward" and "-forward". A binding adds the key and the time to both, so that
// two keys can hold one button and a tap within a frame counts for as long as it lasted.
#pragma once

#include <cstdint>

constexpr int ACTION_BUTTON_COUNT = 16;

enum buttonId_t {
    IN_FORWARD,
    IN_BACK,
    IN_MOVE_LEFT,
    IN_MOVE_RIGHT,
    IN_MOVE_UP,
    IN_MOVE_DOWN,
    IN_TURN_LEFT,
    IN_TURN_RIGHT,
    IN_LOOK_UP,
    IN_LOOK_DOWN,
    IN_STRAFE,
    IN_SPEED,
    IN_FIRST_ACTION,
    IN_BUTTON_COUNT = IN_FIRST_ACTION + ACTION_BUTTON_COUNT,
};

// Add and remove the commands. No button is held after either.
void IN_AddButtons();
void IN_RemoveButtons();

// Begins the span of time that the next user command covers, and returns its length: 1 to 200 ms.
int IN_BeginCommandTime();

bool IN_IsHeld(buttonId_t id);

// The share of that span for which the button was held. Asking uses it up.
float IN_ButtonFraction(buttonId_t id);

// A bit for each action button that is held, or was at any time since the last call.
int32_t IN_TakeActionBits();
