// The table of console variables: creating, setting and reading them.
#include "common/cvar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/text.h"
#include "common/cvar_table.h"
#include "common/state.h"
#include "common/zone.h"

namespace {

// Keeps the variables in a fixed array of records, reached by name through hash chains and in
// order through a sorted vector of pointers. Cvar_Get creates a record or merges a new owner's
// default and flags into it. Sets pass through Cvar_SetInternal, which checks protection,
// validates, and lets Assign change the value now or latch it for the next Cvar_Get. Create and
// Assign both hand new text to Change, so the parsed numbers, change count and group mark stay in
// step. Cvar_Init has to come first, because it empties the table.
constexpr int HASH_BITS = 12;

// The rules of the event that this edition was made for: no set changes these.
constexpr std::pair<const char*, const char*> PINNED_VALUES[] = {
    {"pmove_fixed", "1"},           {"pmove_msec", "8"},    {"handicap", "100"},
    {"vl_mp_interferenceoff", "3"}, {"g_killWallbug", "1"}, {"sv_maxclients", "1"},
};

struct cvarTable_t {
    std::array<cvar_t, MAX_CVARS> records = {};
    // One past the highest record used since Cvar_Init. Cvar_Unset does not lower it, so free
    // records may lie below it.
    size_t highestIndex = 0;
    std::array<cvar_t*, 1 << HASH_BITS> buckets = {};
    // One pointer for each live variable, ordered by the bytes of the name, so uppercase sorts
    // before lowercase.
    std::vector<cvar_t*> sorted;
    uint32_t modifiedFlags = 0;
    std::array<bool, CVAR_GROUP_COUNT> groupChanged = {};
    cvar_t* cheats = nullptr;
    cvar_t* developer = nullptr;
} table;

// Hashes eight characters at a time. Setting the case bit also merges some other characters, which does no harm.
cvar_t*& BucketOf(std::string_view name) {
    constexpr uint64_t CASE_BITS = 0x2020202020202020;
    constexpr uint64_t MIXER = 0x9e3779b97f4a7c15;

    uint64_t hash = 0;
    const auto mix = [&hash](uint64_t word) { hash = (hash ^ (word | CASE_BITS)) * MIXER; };
    if (name.size() < sizeof hash) {
        for (const char c : name) mix(static_cast<uint8_t>(c));
    } else {
        // The final load covers the last eight bytes and may overlap the one before it, so nothing
        // past the end is read. A name of 11 characters has last = 3 and loads bytes 0-7, then
        // 3-10.
        const size_t last = name.size() - sizeof hash;
        for (size_t at = 0; at < last; at += sizeof hash) mix(Bytes_Load<uint64_t>(&name[at]));
        mix(Bytes_Load<uint64_t>(&name[last]));
    }
    // The top 12 bits of the product are the index, 0 to 4095. The result is a reference to the
    // chain's head, so that Create and Cvar_Unset can relink it.
    return table.buckets[hash * MIXER >> (64 - HASH_BITS)];
}

// The new text may be the old one, and either may be null.
void Replace(const char*& owned, const char* text) {
    // The copy is made before the old string is freed, which is what lets text point into the old
    // one.
    const char* old = std::exchange(owned, text ? Z_CopyString(text) : nullptr);
    if (old) Z_Free(const_cast<char*>(old));
}

const char* CheckedName(const char* name) {
    // Spaces, control characters and '~' fall outside the range, and so do bytes above 127,
    // whether char is signed or not.
    const auto isAllowed = [](char c) { return c >= '!' && c <= '}' && !std::strchr("\"%;\\", c); };
    const std::string_view text = name ? name : "";
    if (name && text.size() < MAX_STRING_CHARS - 1 && std::ranges::all_of(text, isAllowed)) return name;

    Com_Printf("invalid cvar name string: %s\n", name ? name : "(null)");
    // Every rejected name becomes this one, so they all share a single variable.
    return "BADNAME";
}

// Applied after validation, so a pinned value wins over bounds too: setting handicap to "50"
// stores "100". Names match without regard to case.
const char* PinnedOr(const char* name, const char* value) {
    for (const auto& [pinnedName, pinnedValue] : PINNED_VALUES) {
        if (Str_EqualNoCase(name, pinnedName)) return pinnedValue;
    }
    return value;
}

void Change(cvar_t& var, const char* text) {
    Replace(var.text, text);
    // Both numbers are parsed from the record's own copy, which is valid whatever became of the
    // argument.
    var.floatValue = Str_ToFloatFinite(var.text);
    var.intValue = Str_ToInt(var.text);
    var.modified = true;
    ++var.changeCount;
    table.groupChanged[var.group] = true;
}

cvar_t* Create(const char* name, const char* value, uint32_t flags) {
    // A null name marks a free record, so one released by Cvar_Unset is used again before
    // untouched ones further up.
    const auto record = std::ranges::find(table.records, nullptr, &cvar_t::name);
    if (record == table.records.end()) {
        // With this set, a full table gives null instead of raising a fatal error.
        if (com.errorEntered) return nullptr;
        Com_Error(ERROR_FATAL, "Error: Too many cvars, cannot create a new one!");
    }
    table.highestIndex = std::max<size_t>(table.highestIndex, record - table.records.begin() + 1);

    cvar_t& var = *record;
    Replace(var.name, name);
    Change(var, PinnedOr(name, value));
    // The default is taken from the stored text, so a pinned variable has its pinned value as
    // default as well.
    Replace(var.defaultText, var.text);
    var.flags = flags;
    table.modifiedFlags |= flags;

    // The new record becomes the head of its chain and the former head its successor.
    var.hashNext = std::exchange(BucketOf(name), &var);
    const auto nameOf = [](const cvar_t* other) { return std::string_view{other->name}; };
    table.sorted.insert(std::ranges::lower_bound(table.sorted, nameOf(&var), {}, nameOf), &var);
    return &var;
}

// Settles whose variable it is, now that the engine or a module asks for it. Returns the flags to add.
uint32_t Claim(cvar_t& var, const char* defaultValue, uint32_t flags) {
    const bool byModule = flags & CVAR_FROM_VM;
    if (!byModule) var.flags &= ~CVAR_FROM_VM;
    // The module mark sticks only to a variable that a module or a user already had; a module that
    // asks for an engine variable does not take it over. This must be tested before
    // CVAR_USER_CREATED is cleared below.
    if (!(var.flags & (CVAR_FROM_VM | CVAR_USER_CREATED))) flags &= ~CVAR_FROM_VM;

    if (var.flags & CVAR_USER_CREATED) {
        var.flags &= ~CVAR_USER_CREATED;
        Replace(var.defaultText, defaultValue);
        const bool userHadNoRight =
            (flags & CVAR_ROM) || ((flags & CVAR_DEVELOPER_ONLY) && !Cvar_IsOn(table.developer));
        // The user's value is displaced by way of the latch: Merge finds the latched default and
        // forces it in.
        if (userHadNoRight) Replace(var.latchedText, defaultValue);
    }

    // A variable that did not come from a server is not turned into a server's by a later request.
    if (!(var.flags & CVAR_FROM_SERVER)) return flags & ~CVAR_FROM_SERVER;
    if (flags & CVAR_FROM_SERVER) return flags;

    var.flags &= ~CVAR_FROM_SERVER;
    // A module puts its own default in place of the server's value, again through the latch. When
    // the engine claims the variable, the value stays.
    if (byModule) {
        var.flags &= ~CVAR_ROM;
        Replace(var.defaultText, defaultValue);
        Replace(var.latchedText, defaultValue);
    }
    return flags;
}

void Merge(cvar_t& var, const char* givenDefault, uint32_t flags) {
    const std::string defaultValue = Cvar_Validate(var, givenDefault, false);
    flags = Claim(var, defaultValue.c_str(), flags);
    var.flags |= flags;
    table.modifiedFlags |= flags;

    // The first default that is not empty wins. With "1" stored and "2" given, "1" stays and the
    // difference is only reported.
    if (*var.defaultText == '\0') {
        Replace(var.defaultText, defaultValue.c_str());
    } else if (!defaultValue.empty() && defaultValue != var.defaultText) {
        Com_DevPrintf("Warning: cvar \"%s\" given initial values: \"%s\" and \"%s\"\n", var.name, var.defaultText,
                      defaultValue.c_str());
    }

    if (var.latchedText) {
        // A copy is needed because the next line frees the latched string. The set is forced, so
        // CVAR_LATCHED cannot make the value wait again.
        const std::string latched = var.latchedText;
        Replace(var.latchedText, nullptr);
        Cvar_Set(var.name, latched.c_str());
    }
}

// Why a user may not set the variable, or null.
const char* FindProtection(const cvar_t& var) {
    if (var.flags & CVAR_ROM) return "is read only";
    if (var.flags & CVAR_INIT_ONLY) return "is write protected";
    // This lock and the next follow the present values of sv_cheats and developer, so the same set
    // may be refused now and accepted later.
    if ((var.flags & CVAR_CHEAT) && !Cvar_IsOn(table.cheats)) return "is cheat protected";
    if ((var.flags & CVAR_DEVELOPER_ONLY) && !Cvar_IsOn(table.developer)) return "can be set only in developer mode";
    return nullptr;
}

void Assign(cvar_t& var, const char* value, bool force) {
    // Setting the current value cancels a waiting one: with text "1" and latched "2", a set to "1"
    // drops the "2" and marks no flags.
    if (Str_Equal(value, var.text)) {
        Replace(var.latchedText, nullptr);
        return;
    }

    const bool mustWait = (var.flags & CVAR_LATCHED) && !force;
    if (mustWait && Str_Equal(value, Cvar_PendingText(var))) return;

    // Marked for a latched value too, so that readers of the flags hear of it before it takes
    // effect.
    table.modifiedFlags |= var.flags;
    Replace(var.latchedText, mustWait ? value : nullptr);
    if (mustWait) {
        Com_Printf("%s will be changed upon restarting.\n", var.name);
    } else {
        Change(var, value);
    }
}

}  // namespace

// The view is invalidated when a variable is created or unset, so loops that unset must walk a
// copy.
std::span<cvar_t* const> Cvar_Sorted() {
    return table.sorted;
}

// Includes free records, whose name is null. The position in this span is the handle that modules
// hold.
std::span<cvar_t> Cvar_Records() {
    return std::span{table.records}.first(table.highestIndex);
}

void Cvar_Init() {
    table = {};
    // The pointers can be kept because records never move. FindProtection and Claim read both
    // variables through them.
    table.cheats = Cvar_Get("sv_cheats", "1", CVAR_ROM | CVAR_SYSTEMINFO);
    table.developer = Cvar_Get("developer", "0", CVAR_TEMPORARY);
    Cvar_AddCommands();
}

cvar_t* Cvar_FindVar(const char* name) {
    if (!name) return nullptr;

    cvar_t* var = BucketOf(name);
    // One bucket can hold different names, so each is compared in full. Both spellings of a name
    // hash alike, so "SV_Cheats" finds sv_cheats.
    const auto isNamed = [name](const char* other) {
        return std::strcmp(name, other) == 0 || Str_CaseCompare(name, other) == 0;
    };
    while (var && !isNamed(var->name)) var = var->hashNext;
    return var;
}

int Cvar_FreeRecords() {
    return MAX_CVARS - static_cast<int>(table.sorted.size());
}

cvar_t* Cvar_Get(const char* name, const char* defaultValue, uint32_t flags) {
    if (!name || !defaultValue) Com_Error(ERROR_FATAL, "Cvar_Get: NULL parameter");

    // Checked before the lookup, so that a bad name finds an existing BADNAME rather than creating
    // another.
    name = CheckedName(name);
    cvar_t* var = Cvar_FindVar(name);
    if (!var) return Create(name, defaultValue, flags);

    Merge(*var, defaultValue, flags);
    return var;
}

cvar_t* Cvar_GetInteger(const char* name, const char* defaultValue, uint32_t flags, const char* min, const char* max) {
    cvar_t* var = Cvar_Get(name, defaultValue, flags);
    Cvar_SetValidation(var, min, max, VALIDATE_INTEGER);
    return var;
}

cvar_t* Cvar_GetFloat(const char* name, const char* defaultValue, uint32_t flags, const char* min, const char* max) {
    cvar_t* var = Cvar_Get(name, defaultValue, flags);
    Cvar_SetValidation(var, min, max, VALIDATE_FLOAT);
    return var;
}

void Cvar_SetValidation(cvar_t* var, const char* minText, const char* maxText, cvarValidation_t kind) {
    var->validation = kind;
    Replace(var->minText, minText);
    Replace(var->maxText, maxText);
    // Runs after the bounds are stored, since validation reads them from the record. If the text
    // is already valid, Assign only drops a waiting value; Cvar_GetInteger and Cvar_GetFloat have
    // had Cvar_Get apply that value beforehand.
    if (kind != VALIDATE_NONE) Cvar_Set(var->name, var->text);
}

void Cvar_SetDescription(cvar_t* var, const char* text) {
    if (text && *text != '\0') Replace(var->description, text);
}

void Cvar_SetGroup(cvar_t* var, cvarGroup_t group) {
    // The group indexes groupChanged, so the range has to hold before Change uses it.
    if (group < 0 || group >= CVAR_GROUP_COUNT) Com_Error(ERROR_DROP, "Bad group index %i for %s", group, var->name);
    var->group = group;
}

bool Cvar_CheckGroup(cvarGroup_t group) {
    return group >= 0 && group < CVAR_GROUP_COUNT && table.groupChanged[group];
}

void Cvar_ResetGroup(cvarGroup_t group, bool resetModified) {
    if (group < 0 || group >= CVAR_GROUP_COUNT) return;

    table.groupChanged[group] = false;
    for (cvar_t* var : table.sorted) {
        if (resetModified && var->group == group) var->modified = false;
    }
}

cvar_t* Cvar_SetInternal(const char* name, const char* value, bool force) {
    name = CheckedName(name);
    cvar_t* var = Cvar_FindVar(name);
    // A null value asks for the default, which an unknown variable does not have, so nothing is
    // created.
    if (!var) return value ? Create(name, value, force ? 0 : uint32_t{CVAR_USER_CREATED}) : nullptr;

    if (const char* protection = force ? nullptr : FindProtection(*var)) {
        Com_Printf("%s %s.\n", name, protection);
        // A refused set returns the record as well, so the pointer does not tell whether the value
        // changed.
        return var;
    }

    const std::string valid = Cvar_Validate(*var, value ? value : var->defaultText, true);
    Assign(*var, PinnedOr(name, valid.c_str()), force);
    return var;
}

void Cvar_Set(const char* name, const char* value) {
    Cvar_SetInternal(name, value, true);
}

void Cvar_SetInteger(const char* name, int value) {
    Cvar_Set(name, std::to_string(value).c_str());
}

void Cvar_ForceReset(const char* name) {
    Cvar_Set(name, nullptr);
}

void Cvar_SetUnforced(const char* name, const char* value) {
    Cvar_SetInternal(name, value, false);
}

void Cvar_Reset(const char* name) {
    Cvar_SetUnforced(name, nullptr);
}

bool Cvar_SetModified(const char* name, bool modified) {
    // The change count is left alone, so this does not make modules refresh their copies.
    cvar_t* var = Cvar_FindVar(name);
    if (var) var->modified = modified;
    return var != nullptr;
}

void Cvar_ResetCheatVars() {
    for (const cvar_t* var : table.sorted) {
        // The name is already in the table, so the set creates nothing and the vector being walked
        // keeps its size.
        if (var->flags & CVAR_CHEAT) Cvar_ForceReset(var->name);
    }
}

void Cvar_Unset(cvar_t* var) {
    // Unlinking comes before the strings are freed, because the bucket is worked out from the
    // name. The variable must be live: the walk has no other end than finding it.
    cvar_t** link = &BucketOf(var->name);
    while (*link != var) link = &(*link)->hashNext;
    *link = var->hashNext;
    std::erase(table.sorted, var);
    table.modifiedFlags |= var->flags;

    for (const char** text : {&var->name, &var->text, &var->defaultText, &var->latchedText, &var->minText,
                              &var->maxText, &var->description}) {
        Replace(*text, nullptr);
    }
    *var = {};
}

void Cvar_Restart(bool removeModuleVars) {
    const uint32_t removed = CVAR_USER_CREATED | (removeModuleVars ? uint32_t{CVAR_FROM_VM} : 0);
    // Walks a copy, since Cvar_Unset erases from table.sorted.
    for (cvar_t* var : std::vector{table.sorted}) {
        if (var->flags & removed) {
            Cvar_Unset(var);
        } else if (!(var->flags & (CVAR_ROM | CVAR_INIT_ONLY | CVAR_KEEP_ON_RESTART))) {
            // An unforced reset: a latched variable waits, and a cheat variable is refused while
            // sv_cheats is 0.
            Cvar_Reset(var->name);
        }
    }
}

float Cvar_GetFloatValue(const char* name) {
    const cvar_t* var = Cvar_FindVar(name);
    return var ? var->floatValue : 0;
}

int Cvar_GetIntegerValue(const char* name) {
    const cvar_t* var = Cvar_FindVar(name);
    return var ? var->intValue : 0;
}

const char* Cvar_GetStringValue(const char* name) {
    const cvar_t* var = Cvar_FindVar(name);
    return var ? var->text : "";
}

void Cvar_CopyStringValue(const char* name, std::span<char> buffer) {
    Cvar_CopyStringValueMasked(name, buffer, 0);
}

void Cvar_CopyStringValueMasked(const char* name, std::span<char> buffer, uint32_t flagMask) {
    const cvar_t* var = Cvar_FindVar(name);
    // A masked variable reads as "", just like a missing one.
    if (!buffer.empty()) Y_strncpyz(buffer, var && !(var->flags & flagMask) ? var->text : "");
}

uint32_t Cvar_GetFlags(const char* name) {
    const cvar_t* var = Cvar_FindVar(name);
    if (!var) return CVAR_MISSING;
    // CVAR_WAS_MODIFIED is added to the returned value alone and is not stored in the record.
    return var->modified ? var->flags | CVAR_WAS_MODIFIED : var->flags;
}

uint32_t Cvar_ModifiedFlags() {
    return table.modifiedFlags;
}

void Cvar_MarkModifiedFlags(uint32_t flags) {
    table.modifiedFlags |= flags;
}

void Cvar_ClearModifiedFlags(uint32_t flags) {
    table.modifiedFlags &= ~flags;
}

void Cvar_ForEachCompletable(const nameVisitor_t& visit) {
    for (const cvar_t* var : table.sorted) {
        if (!(var->flags & CVAR_NO_COMPLETION)) visit(var->name);
    }
}
