// The states that the game module keeps for its bots, and knows by handles from 1. 0 is no handle.
#pragma once

#include <array>
#include <memory>

#include "botlib/services.h"

constexpr int MAX_BOT_STATES = 64;

template <class State>
struct stateTable_t {
    const char* kind;  // for messages, as in "invalid goal state 3"
    std::array<std::unique_ptr<State>, MAX_BOT_STATES> slots = {};

    static constexpr bool InRange(int handle) { return handle >= 1 && handle <= MAX_BOT_STATES; }

    // The lowest free handle, for a fresh state; 0 when none is left.
    int Create() {
        for (int handle = 1; handle <= MAX_BOT_STATES; ++handle) {
            if (slots[handle - 1]) continue;
            slots[handle - 1] = std::make_unique<State>();
            return handle;
        }
        return 0;
    }

    // Null, with a message, for a handle that is not in use.
    State* Find(int handle) const {
        if (!InRange(handle)) {
            BotPrint(BOTPRINT_FATAL, "%s state handle %d out of range\n", kind, handle);
            return nullptr;
        }
        if (!slots[handle - 1]) BotPrint(BOTPRINT_FATAL, "invalid %s state %d\n", kind, handle);
        return slots[handle - 1].get();
    }

    void Destroy(int handle) {
        if (Find(handle)) slots[handle - 1].reset();
    }

    void DestroyAll() { slots = {}; }
};
