#include "botlib/script/handles.h"

#include <array>

#include "base/text.h"
#include "botlib/script/source.h"

namespace {

constexpr sourceHandle_t MAX_SOURCE_HANDLES = 64;

std::array<std::optional<precompSource_t>, MAX_SOURCE_HANDLES> sources;

precompSource_t* Find(sourceHandle_t handle) {
    return handle > 0 && handle < MAX_SOURCE_HANDLES && sources[handle] ? &*sources[handle] : nullptr;
}

}  // namespace

sourceHandle_t Precomp_LoadSourceHandle(const char* name) {
    for (sourceHandle_t handle = 1; handle < MAX_SOURCE_HANDLES; ++handle) {
        if (sources[handle]) continue;
        sources[handle] = Precomp_LoadSource({}, name);
        return sources[handle] ? handle : 0;
    }
    return 0;
}

bool Precomp_FreeSourceHandle(sourceHandle_t handle) {
    if (!Find(handle)) return false;
    sources[handle].reset();
    return true;
}

bool Precomp_ReadTokenHandle(sourceHandle_t handle, moduleToken_t& token) {
    precompSource_t* source = Find(handle);
    if (!source) return false;

    parseToken_t read;
    const bool succeeded = Precomp_ReadToken(*source, read);
    token.type = read.type;
    token.subtype = read.subtype;
    token.intValue = static_cast<int32_t>(read.intValue);
    token.floatValue = read.floatValue;
    Y_strncpyz(token.text, read.type == TOKEN_STRING ? Script_StripDoubleQuotes(read.text) : read.text);
    return succeeded;
}

bool Precomp_SourceFileAndLine(sourceHandle_t handle, std::span<char> fileName, int32_t& line) {
    const precompSource_t* source = Find(handle);
    if (!source) return false;

    Y_strncpyz(fileName, source->scripts.front().fileName);
    line = source->scripts.back().line;
    return true;
}

void Precomp_CheckOpenHandles() {
    for (const auto& source : sources) {
        if (source)
            BotPrint(BOTPRINT_ERROR, "file %s still open in precompiler\n", source->scripts.back().fileName.c_str());
    }
}
