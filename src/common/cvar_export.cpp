// Variables on their way out: to info strings, to the configuration file, and to modules.
#include <cstring>

#include "base/error.h"
#include "base/info.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/cvar_table.h"

namespace {

// Passes variables to readers outside the table and takes modules' requests back in. Info strings
// and the configuration file are built by walking the sorted variables and picking by flag.
// Modules hold a copy with a handle and a change count: Cvar_RegisterForVM fills it first, and
// Cvar_Update refreshes it when the count differs. Requests from modules are filtered by flags and
// by the room left before they reach Cvar_Get or Cvar_Set.
constexpr uint32_t CLOSED_TO_MODULES = CVAR_PROTECTED | CVAR_HIDDEN_FROM_VM;
constexpr uint32_t NOT_FOR_MODULES =
    CLOSED_TO_MODULES | CVAR_USER_CREATED | CVAR_FROM_SERVER | CVAR_WAS_MODIFIED | CVAR_MISSING;

// When room runs out, the engine's variables matter most and the user's least.
enum infoRank_t { RANK_ENGINE, RANK_MODULE, RANK_USER };

infoRank_t RankOf(const cvar_t& var) {
    // Tested first, so a variable with both marks ranks as the user's.
    if (var.flags & CVAR_USER_CREATED) return RANK_USER;
    return var.flags & CVAR_FROM_VM ? RANK_MODULE : RANK_ENGINE;
}

const char* BuildInfo(std::span<char> info, uint32_t flag, bool byRank, bool* truncated) {
    info[0] = '\0';
    bool complete = true;
    for (const infoRank_t rank : {RANK_ENGINE, RANK_MODULE, RANK_USER}) {
        for (const cvar_t* var : Cvar_Sorted()) {
            // Without byRank every variable counts as RANK_ENGINE, so the first pass writes them
            // all in name order and the other two write none.
            if (!(var->flags & flag) || (byRank ? RankOf(*var) : RANK_ENGINE) != rank) continue;
            // A pair that fails does not end the loop, so a shorter one after it may still fit.
            complete &= Info_SetValueForKey(info, var->name, var->text);
        }
    }
    if (truncated) *truncated = !complete;
    return info.data();
}

uint32_t AllowedModuleFlags(const char* name, uint32_t flags) {
    // An archived value has to be settable to be read back from the configuration, so CVAR_ROM
    // gives way.
    if ((flags & CVAR_ARCHIVE) && (flags & CVAR_ROM)) {
        Com_DevPrintf("^3WARNING: Unsetting CVAR_ROM from cvar '%s', since it is also CVAR_ARCHIVE\n", name);
        flags &= ~CVAR_ROM;
    }
    if (flags & NOT_FOR_MODULES) {
        Com_DevPrintf("^3WARNING: VM tried to set invalid flags 0x%02x on cvar '%s'\n", flags & NOT_FOR_MODULES, name);
    }
    return flags & ~NOT_FOR_MODULES;
}

// A full table is fatal for the engine, which cannot go on without its variables; a module that would leave it no
// room is stopped.
void NeedRoomForModule(const char* name) {
    // An existing variable needs no new record and passes even when room is short. With 1792 live
    // variables 256 are free, and a new name is refused.
    if (Cvar_FreeRecords() <= CVAR_ENGINE_RESERVE && !Cvar_FindVar(name))
        Com_Error(ERROR_DROP, "Error: Too many cvars, cannot create a new one!");
}

}  // namespace

const char* Cvar_InfoString(uint32_t flag, bool* truncated) {
    static char info[INFO_STRING_SIZE];
    return BuildInfo(info, flag, true, truncated);
}

const char* Cvar_BigInfoString(uint32_t flag, bool* truncated) {
    static char info[BIG_INFO_STRING_SIZE];
    return BuildInfo(info, flag, false, truncated);
}

void Cvar_InfoStringBuffer(uint32_t flag, std::span<char> buffer) {
    if (!buffer.empty()) Y_strncpyz(buffer, Cvar_InfoString(flag));
}

void Cvar_WriteArchiveVars(std::string& file) {
    for (const cvar_t* var : Cvar_Sorted()) {
        // Writes the pending value, so a latched change is kept even if the program ends before it
        // is applied.
        const char* value = Cvar_PendingText(*var);
        if (!(var->flags & CVAR_ARCHIVE)) continue;
        if ((var->flags & CVAR_ARCHIVE_IF_CHANGED) && Str_Equal(value, var->defaultText)) continue;

        const std::string line = Str_Format("seta %s \"%s\"\r\n", var->name, value);
        const char* kind = var->latchedText ? "latched " : "";
        // A line that is too long is left out whole, since a cut one would lose its closing quote.
        if (line.size() > MAX_STRING_CHARS) {
            Com_Printf("^3WARNING: %svalue of variable \"%s\" too long to write to file\n", kind, var->name);
        } else if (!Cmd_IsQuotable(value) || std::strstr(var->name, "/*")) {
            Com_Printf("^3WARNING: %svalue of variable \"%s\" cannot be written to file\n", kind, var->name);
        } else {
            file += line;
        }
    }
}

void Cvar_SetFromVM(const char* name, const char* value) {
    if (!(Cvar_GetFlags(name) & CLOSED_TO_MODULES)) {
        // A null value is a reset, which never creates a variable and so needs no room.
        if (value) NeedRoomForModule(name);
        Cvar_Set(name, value);
    } else if (value) {
        Com_Printf("^3Restricted source tried to set \"%s\" to \"%s\"\n", name, value);
    } else {
        Com_Printf("^3Restricted source tried to modify \"%s\"\n", name);
    }
}

void Cvar_SetFloatFromVM(const char* name, float value) {
    Cvar_SetFromVM(name, Cvar_NumberText(value).c_str());
}

void Cvar_RegisterForVM(vmCvarCopy_t* copy, const char* name, const char* defaultValue, uint32_t flags,
                        bool restricted) {
    flags = AllowedModuleFlags(name, flags);

    const cvar_t* var = Cvar_FindVar(name);
    if (var && (var->flags & CLOSED_TO_MODULES)) {
        Com_DevPrintf("^3WARNING: VM tried to register protected cvar '%s' with value '%s'%s\n", name, defaultValue,
                      flags & ~var->flags ? " and new flags" : "");
        // The copy is left untouched here. In the other protected cases the module still gets a
        // handle and the value, but its default and flags are not merged.
        if (restricted && (var->flags & CVAR_HIDDEN_FROM_VM)) return;
    } else {
        NeedRoomForModule(name);
        var = Cvar_Get(name, defaultValue, flags | CVAR_FROM_VM);
    }
    if (!copy || !var) return;

    copy->handle = static_cast<int32_t>(var - Cvar_Records().data());
    // Change counts of live variables start at 1, so -1 differs and makes Cvar_Update fill the
    // copy.
    copy->changeCount = -1;
    Cvar_Update(*copy, false);
}

void Cvar_Update(vmCvarCopy_t& copy, bool restricted) {
    // The cast turns a negative handle into a huge number, so one comparison covers both ends.
    if (static_cast<size_t>(copy.handle) >= Cvar_Records().size())
        Com_Error(ERROR_DROP, "Cvar_Update: handle out of range");

    const cvar_t& var = Cvar_Records()[copy.handle];
    // A null name means that the variable was unset; the module then keeps its last values.
    if (var.changeCount == copy.changeCount || !var.name || (restricted && (var.flags & CVAR_HIDDEN_FROM_VM))) return;

    // A text that just fills the buffer is too long as well, as the terminator needs a byte. The
    // numbers still come from the full text.
    if (const size_t length = std::strlen(var.text); length >= sizeof copy.text) {
        Com_Printf("^3Cvar_Update: src %s length %zu exceeds MAX_CVAR_VALUE_STRING - truncate\n", var.text, length);
    }
    copy.changeCount = var.changeCount;
    copy.floatValue = var.floatValue;
    copy.intValue = var.intValue;
    Y_strncpyz(copy.text, var.text);
}

std::string Cvar_NumberText(float value) {
    // Whole values are written without a fraction: 3 gives "3", and 0.5 gives "0.500000".
    return Math_IsIntegral(value) ? std::to_string(Math_FloatToInt(value)) : Str_Format("%f", value);
}
