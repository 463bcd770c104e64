// The table of keys: their names, their bindings, and whether they are held.
#pragma once

#include <string>
#include <string_view>

#include "abi/keys.h"
#include "common/command.h"

constexpr int KEY_NOT_FOUND = -1;

// Written by the client's key handler.
struct keyState_t {
    bool down = false;
    int repeats = 0;
};

// Drops all bindings and registers bind, unbind, unbindall and bindlist.
void Key_InitCommands();

constexpr bool Key_IsValid(int key) {
    return key >= 0 && key < MAX_KEYS;
}

// The key must be valid.
keyState_t& Key_State(int key);

bool Key_IsDown(int key);

// KEY_NOT_FOUND for an unknown name.
int Key_StringToKeynum(const char* name);

// Valid until the next call.
const char* Key_KeynumToString(int key);

void Key_ForEachKeyname(const nameVisitor_t& visit);

// An invalid key is ignored, and has the binding "", as an unbound one has.
void Key_SetBinding(int key, std::string_view binding);
const char* Key_GetBinding(int key);

// The lowest key with this binding, or KEY_NOT_FOUND.
int Key_KeyForBinding(const char* binding);

// Queues the key's commands. A "+command" gets the key and the time, and is sent as "-command" on release.
void Key_ExecuteBinding(int key, bool down, int time);

// Appends the "bind" lines of the configuration file.
void Key_WriteBindings(std::string& file);

// Whether typing replaces text instead of inserting it.
bool Key_GetOverwriteMode();
void Key_SetOverwriteMode(bool overwrite);
