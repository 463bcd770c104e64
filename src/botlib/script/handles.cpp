/*
 * Keeps the open sources of the modules in fixed tables and hands out an index as the handle.
 * Loading fills the first empty slot, and the calls that take a handle look it up through Find
 * before they touch a source. Slot 0 is left empty, so 0 can stand for failure. A slot stays taken
 * until its handle is freed or all sources of its module are dropped together.
 */
#include "botlib/script/handles.h"

#include <array>
#include <string>

#include "base/text.h"
#include "botlib/script/source.h"

namespace {

constexpr sourceHandle_t MAX_SOURCE_HANDLES = 64;

// A table for each module, so that one that keeps all its handles leaves the others theirs.
using sourceTable_t = std::array<std::optional<precompSource_t>, MAX_SOURCE_HANDLES>;

std::array<sourceTable_t, VM_SLOT_COUNT> sources;

// Checks the handle but not the module, which must be a valid slot. The pointer holds until the
// source is freed.
precompSource_t* Find(vmSlot_t module, sourceHandle_t handle) {
    sourceTable_t& table = sources[module];
    return handle > 0 && handle < MAX_SOURCE_HANDLES && table[handle] ? &*table[handle] : nullptr;
}

// The front script is the file that was loaded and the back one the file being read; inside an
// include they differ.
const char* LoadedName(const precompSource_t& source) {
    return source.scripts.front().fileName.c_str();
}

const char* TopFileName(const precompSource_t& source) {
    return source.scripts.back().fileName.c_str();
}

}  // namespace

sourceHandle_t Precomp_LoadSourceHandle(vmSlot_t module, const char* name) {
    sourceTable_t& table = sources[module];
    for (sourceHandle_t handle = 1; handle < MAX_SOURCE_HANDLES; ++handle) {
        if (table[handle]) continue;
        // A failed load leaves the slot empty, so there is nothing to undo.
        table[handle] = Precomp_LoadSource({}, name);
        return table[handle] ? handle : 0;
    }
    return 0;
}

bool Precomp_FreeSourceHandle(vmSlot_t module, sourceHandle_t handle) {
    if (!Find(module, handle)) return false;
    sources[module][handle].reset();
    return true;
}

bool Precomp_ReadTokenHandle(vmSlot_t module, sourceHandle_t handle, moduleToken_t& token) {
    precompSource_t* source = Find(module, handle);
    if (!source) return false;

    parseToken_t read;
    const bool succeeded = Precomp_ReadToken(*source, read);
    // The token is filled in even when reading failed. Double quotes are taken off strings only,
    // so a literal keeps its quotes.
    token.type = read.type;
    token.subtype = read.subtype;
    token.intValue = static_cast<int32_t>(read.intValue);
    token.floatValue = read.floatValue;
    Y_strncpyz(token.text, read.type == TOKEN_STRING ? Script_StripDoubleQuotes(read.text) : read.text);
    return succeeded;
}

bool Precomp_SourceFileAndLine(vmSlot_t module, sourceHandle_t handle, std::span<char> fileName, int32_t& line) {
    const precompSource_t* source = Find(module, handle);
    if (!source) return false;

    Y_strncpyz(fileName, LoadedName(*source));
    line = source->scripts.back().line;
    return true;
}

void Precomp_FreeModuleSources(vmSlot_t module) {
    std::string first;
    int count = 0;
    for (std::optional<precompSource_t>& source : sources[module]) {
        if (!source) continue;
        // Copied, because the name goes away with the source in the next step.
        if (count++ == 0) first = LoadedName(*source);
        source.reset();
    }
    if (count == 1) BotPrint(BOTPRINT_WARNING, "file %s left open by the module, freed with it\n", first.c_str());
    if (count > 1) {
        // One warning covers them all: with three open it names the first and counts 2 others.
        BotPrint(BOTPRINT_WARNING, "file %s and %d others left open by the module, freed with it\n", first.c_str(),
                 count - 1);
    }
}

// Only reports; the sources stay open.
void Precomp_CheckOpenHandles() {
    for (const sourceTable_t& table : sources) {
        for (const auto& source : table) {
            if (source) BotPrint(BOTPRINT_ERROR, "file %s still open in precompiler\n", TopFileName(*source));
        }
    }
}
