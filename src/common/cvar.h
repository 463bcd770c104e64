// Console variables: the engine's named settings. Names have no case.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "abi/cvar.h"
#include "common/command.h"

constexpr int MAX_CVARS = 2048;

enum cvarValidation_t { VALIDATE_NONE, VALIDATE_FLOAT, VALIDATE_INTEGER, VALIDATE_DIRNAME };

// Variables whose changes are noticed together.
enum cvarGroup_t : int { CVAR_GROUP_NONE, CVAR_GROUP_RENDERER, CVAR_GROUP_SERVER, CVAR_GROUP_COUNT };

// The record stays where it is, so owners keep the pointer. Only `modified` and `flags` are theirs to write; a text
// is valid until the variable changes.
struct cvar_t {
    const char* name = nullptr;  // null in a free record
    const char* text = nullptr;
    const char* defaultText = nullptr;
    const char* latchedText = nullptr;  // a value that waits for the next Cvar_Get, or null
    uint32_t flags = 0;
    bool modified = false;  // set by every change, cleared by its reader
    int changeCount = 0;
    float floatValue = 0;
    int intValue = 0;
    cvarValidation_t validation = VALIDATE_NONE;
    const char* minText = nullptr;
    const char* maxText = nullptr;
    const char* description = nullptr;
    cvarGroup_t group = CVAR_GROUP_NONE;
    cvar_t* hashNext = nullptr;
};

// Whether a variable that may not exist yet is there and not 0.
inline bool Cvar_IsOn(const cvar_t* var) {
    return var && var->intValue != 0;
}

// Empties the table, creates sv_cheats and developer, and registers the commands. It needs the small zone.
void Cvar_Init();

// Finds or creates the variable, adds the flags and applies a latched value. A full table is fatal.
cvar_t* Cvar_Get(const char* name, const char* defaultValue, uint32_t flags);

// Cvar_Get and Cvar_SetValidation in one. A null bound is open.
cvar_t* Cvar_GetInteger(const char* name, const char* defaultValue, uint32_t flags, const char* min, const char* max);
cvar_t* Cvar_GetFloat(const char* name, const char* defaultValue, uint32_t flags, const char* min, const char* max);

// Validates the current value too.
void Cvar_SetValidation(cvar_t* var, const char* minText, const char* maxText, cvarValidation_t kind);
void Cvar_SetDescription(cvar_t* var, const char* text);
void Cvar_SetGroup(cvar_t* var, cvarGroup_t group);

// Whether a variable of the group changed since the group was reset.
bool Cvar_CheckGroup(cvarGroup_t group);
void Cvar_ResetGroup(cvarGroup_t group, bool resetModified);

// The one setter. It creates an unknown variable; a null value is the default. Unforced, it is a user's set: the
// protection flags hold, and a latched variable waits.
cvar_t* Cvar_SetInternal(const char* name, const char* value, bool force);

void Cvar_Set(const char* name, const char* value);
void Cvar_SetInteger(const char* name, int value);
void Cvar_ForceReset(const char* name);
void Cvar_SetUnforced(const char* name, const char* value);
void Cvar_Reset(const char* name);

// False when there is no such variable.
bool Cvar_SetModified(const char* name, bool modified);

// Forces every cheat variable to its default.
void Cvar_ResetCheatVars();

// Removes what users, and optionally modules, created, and resets what users may set.
void Cvar_Restart(bool removeModuleVars);

void Cvar_Unset(cvar_t* var);

// Null when missing.
cvar_t* Cvar_FindVar(const char* name);

// How many more variables can be created.
int Cvar_FreeRecords();

// Of the free records, so many are the engine's alone: modules and servers that create variables stop short of them,
// so that the engine, for which a full table is fatal, can still make the ones that it makes later.
constexpr int CVAR_ENGINE_RESERVE = 256;

// 0 or "" when missing; the masked copy also when the variable has a flag of the mask. An empty buffer is left alone.
float Cvar_GetFloatValue(const char* name);
int Cvar_GetIntegerValue(const char* name);
const char* Cvar_GetStringValue(const char* name);
void Cvar_CopyStringValue(const char* name, std::span<char> buffer);
void Cvar_CopyStringValueMasked(const char* name, std::span<char> buffer, uint32_t flagMask);

// The flags, with CVAR_WAS_MODIFIED; or CVAR_MISSING.
uint32_t Cvar_GetFlags(const char* name);

// The flags of all variables that changed are gathered, so that a reader learns when to publish or save them.
uint32_t Cvar_ModifiedFlags();
void Cvar_MarkModifiedFlags(uint32_t flags);
void Cvar_ClearModifiedFlags(uint32_t flags);

void Cvar_ForEachCompletable(const nameVisitor_t& visit);

// The variables with the flag as an info string, valid until the next call. `truncated` tells of a pair left out.
const char* Cvar_InfoString(uint32_t flag, bool* truncated = nullptr);
const char* Cvar_BigInfoString(uint32_t flag, bool* truncated = nullptr);
void Cvar_InfoStringBuffer(uint32_t flag, std::span<char> buffer);

// Prints or sets the variable that the tokenized line names; false when it names none.
bool Cvar_HandleCommand();

// Appends the "seta" lines of the configuration file.
void Cvar_WriteArchiveVars(std::string& file);

// A module's set: forced, but refused for protected and hidden variables.
void Cvar_SetFromVM(const char* name, const char* value);
void Cvar_SetFloatFromVM(const char* name, float value);

// A module's Cvar_Get; `copy` may be null. A restricted module learns nothing of a hidden variable.
void Cvar_RegisterForVM(vmCvarCopy_t* copy, const char* name, const char* defaultValue, uint32_t flags,
                        bool restricted);

// Refreshes a module's copy. A bad handle is a drop error.
void Cvar_Update(vmCvarCopy_t& copy, bool restricted);
