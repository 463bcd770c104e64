// The bot library as the engine sees it: one entry, which trades the engine's services for the library's functions.
#pragma once

#include <cstdint>
#include <span>

#include "abi/script.h"
#include "botlib/services.h"

constexpr int BOTLIB_API_VERSION = 2;

// The contracts stand with the functions of the same names.
struct botlib_api_t {
    void (*BotLibSetVariable)(const char* name, const char* value);
    const char* (*BotLibGetVariable)(const char* name);

    bool (*Precomp_AddGlobalDefine)(const char* text);
    sourceHandle_t (*Precomp_LoadSourceHandle)(const char* name);
    bool (*Precomp_FreeSourceHandle)(sourceHandle_t handle);
    bool (*Precomp_ReadTokenHandle)(sourceHandle_t handle, moduleToken_t& token);
    bool (*Precomp_SourceFileAndLine)(sourceHandle_t handle, std::span<char> fileName, int32_t& line);
};

// Null, with a message, for another version.
const botlib_api_t* BotLibGetExports(int version, const botlib_services_t& services);

// The same table for the client, which only reads scripts and has no services to give.
const botlib_api_t& BotLib_Api();
