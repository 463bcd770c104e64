// Console variables as modules see them.
#pragma once

#include <stdint.h>

enum cvarFlag_t : uint32_t {
    CVAR_ARCHIVE = 0x1,                // written to the configuration file
    CVAR_USERINFO = 0x2,               // sent to the server
    CVAR_SERVERINFO = 0x4,             // published by the server
    CVAR_SYSTEMINFO = 0x8,             // copied from the server to its clients
    CVAR_INIT_ONLY = 0x10,             // users set it on the command line only
    CVAR_LATCHED = 0x20,               // a user's change waits until the owner gets the variable again
    CVAR_ROM = 0x40,                   // users cannot set it
    CVAR_USER_CREATED = 0x80,          // made by a user's set
    CVAR_TEMPORARY = 0x100,            // not meant to outlive the run
    CVAR_CHEAT = 0x200,                // users set it only with sv_cheats
    CVAR_KEEP_ON_RESTART = 0x400,      // cvar_restart leaves it
    CVAR_FROM_SERVER = 0x800,          // made by the server's system info
    CVAR_FROM_VM = 0x1000,             // made by a module
    CVAR_PROTECTED = 0x2000,           // modules cannot change it
    CVAR_ARCHIVE_IF_CHANGED = 0x4000,  // with CVAR_ARCHIVE: written only when not at its default
    CVAR_HIDDEN_FROM_VM = 0x8000,      // modules can neither read nor change it
    CVAR_DEVELOPER_ONLY = 0x10000,     // users set it only in developer mode
    CVAR_NO_COMPLETION = 0x20000,      // not offered by the completion key

    // Only in the answer of Cvar_GetFlags.
    CVAR_WAS_MODIFIED = 0x40000000,
    CVAR_MISSING = 0x80000000,
};

constexpr int MAX_CVAR_VALUE_STRING = 256;

// A module's own copy of a variable.
struct vmCvarCopy_t {
    int32_t handle;
    int32_t changeCount;
    float floatValue;
    int32_t intValue;
    char text[MAX_CVAR_VALUE_STRING];
};
static_assert(sizeof(vmCvarCopy_t) == 272);
