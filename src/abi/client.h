// What both of the client's modules know of the client.
#pragma once

#include <stdint.h>

// The order counts: from CONN_CONNECTED on there is a channel to the server, except in CONN_CINEMATIC.
enum clientConnState_t : int32_t {
    CONN_UNINITIALIZED,
    CONN_DISCONNECTED,
    CONN_CONNECTING = 3,  // asking for a challenge
    CONN_CHALLENGING,     // asking for a slot
    CONN_CONNECTED,       // waiting for the game state, or downloading
    CONN_LOADING,         // the client-game module is starting
    CONN_PRIMED,          // waiting for the first snapshot
    CONN_ACTIVE,
    CONN_CINEMATIC,
};

// Who takes the keys in place of their bindings.
enum keyCatch_t : int32_t { CATCH_CONSOLE = 1, CATCH_UI = 2, CATCH_MESSAGE = 4, CATCH_CGAME = 8 };

// Marks a typed character among the key events of the user interface.
constexpr int32_t KEY_CHARACTER_FLAG = 0x400;
