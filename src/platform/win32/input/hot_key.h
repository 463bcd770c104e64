// The desktop-wide key combination that minimises the game and brings it back.
#pragma once

#include <optional>
#include <vector>

struct hotKey_t {
    int virtualKey = 0;
    unsigned modifiers = 0;     // MOD_ALT and its kin
    std::vector<int> sideKeys;  // the modifiers that must be the left or the right one

    bool operator==(const hotKey_t&) const = default;
};

// Reads a text such as "ctrl+alt+m". Nothing for an empty one, and, with a message in the variable's name, a bad one.
std::optional<hotKey_t> Sys_ParseMinimizeHotKey(const char* variableName, const char* text);

// For the game window. Either is harmless when done already, or without a hot key.
void Sys_RegisterMinimizeHotKey();
void Sys_UnregisterMinimizeHotKey();

// Windows does not tell left from right when it reports a hot key.
bool Sys_HotKeySidesHeld();
