// What the console's commands and its drawing share.
#pragma once

#include "common/cvar.h"

// The bits of con_timedisplay, and the columns that each takes from the command line.
enum timeDisplay_t { CLOCK_AT_PROMPT = 1, CLOCK_IN_CORNER = 2 };
constexpr int PROMPT_CLOCK_COLUMNS = 9;
constexpr int CORNER_CLOCK_COLUMNS = 20;

struct consolePanel_t {
    // Shares of the window's height.
    float height = 0;
    float openHeight = 0;

    int clocks = 0;  // those of con_timedisplay that there is room for

    cvar_t* notifyTime = nullptr;
    cvar_t* notifyLines = nullptr;
    cvar_t* notifyX = nullptr;
    cvar_t* notifyY = nullptr;
    cvar_t* notifyKeep = nullptr;
    cvar_t* togglespeed = nullptr;
    cvar_t* heightPlain = nullptr;
    cvar_t* heightShift = nullptr;
    cvar_t* heightCtrl = nullptr;
    cvar_t* heightAlt = nullptr;
    cvar_t* timedisplay = nullptr;
};

extern consolePanel_t con_panel;
