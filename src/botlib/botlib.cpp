/*
 * Takes the host's services and hands back the constant table of library functions if the version
 * matches. The slots for the variables and the scripts are filled by name here, and the others
 * keep the defaults that botlib_api_t gives them.
 */
#include "botlib/botlib.h"

#include "botlib/script/handles.h"
#include "botlib/script/source.h"
#include "botlib/variables.h"

namespace {

constexpr botlib_api_t API = {
    .BotLibSetVariable = [](const char* name, const char* value) { BotLibVarAssign(name, value); },
    .BotLibGetVariable = [](const char* name) { return BotLibVarText(name); },

    .Precomp_AddGlobalDefine = Precomp_AddGlobalDefine,
    .Precomp_LoadSourceHandle = Precomp_LoadSourceHandle,
    .Precomp_FreeSourceHandle = Precomp_FreeSourceHandle,
    .Precomp_ReadTokenHandle = Precomp_ReadTokenHandle,
    .Precomp_SourceFileAndLine = Precomp_SourceFileAndLine,
};

}  // namespace

const botlib_api_t* BotLibGetExports(int version, const botlib_services_t& services) {
    // Stored before the version is looked at, so the services are in place when the message about
    // a mismatch is printed.
    bot_services = services;
    if (version == BOTLIB_API_VERSION) return &API;

    BotPrint(BOTPRINT_ERROR, "Mismatched BOTLIB_API_VERSION: expected %i, got %i\n", BOTLIB_API_VERSION, version);
    return nullptr;
}

const botlib_api_t& BotLib_Api() {
    return API;
}
