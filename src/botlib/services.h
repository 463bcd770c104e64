// All that the bot library asks of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "abi/services.h"
#include "base/vector.h"
#include "filesystem/files.h"

enum botlib_print_t {
    BOTPRINT_MESSAGE = 1,
    BOTPRINT_WARNING,
    BOTPRINT_ERROR,
    BOTPRINT_FATAL,  // only printed
    BOTPRINT_EXIT,   // a drop error
};

struct world_trace_t {
    bool allSolid = false;
    bool startSolid = false;
    float fraction = 1;
    vector3_t endPosition = {};
    plane_t plane = {};
    int surfaceFlags = 0;
    int entity = 0;
};

struct botlib_services_t {
    void (*print)(botlib_print_t type, const char* text);

    // The world and its entities.
    world_trace_t (*traceWorld)(vector3_t start, const bounds_t& box, vector3_t end, int passEntity, int contentMask);
    world_trace_t (*traceEntity)(vector3_t start, const bounds_t& box, vector3_t end, int entity, int contentMask);
    int (*contentsAt)(vector3_t point);
    bool (*pointsInPVS)(vector3_t from, vector3_t to);
    const char* (*entityText)();
    bounds_t (*modelBounds)(int inlineModel, vector3_t angles);  // a cube round it when it is turned
    void (*clientCommand)(int client, const char* command);

    void* (*zoneAlloc)(size_t size);
    void (*zoneFree)(void* block);
    int (*zoneAvailable)();

    // A File closes itself.
    File (*fileOpen)(const char* name, fsOpenMode_t mode);
    int (*fileRead)(std::span<uint8_t> buffer, fileHandle_t handle);
    int (*fileWrite)(std::span<const uint8_t> bytes, fileHandle_t handle);
    int (*fileSeek)(fileHandle_t handle, int offset, fsSeekOrigin_t origin);

    // Numbers start at 1; 0 tells that none is left.
    int (*debugLineAlloc)();
    void (*debugLineFree)(int line);
    void (*debugLinePlace)(int line, vector3_t start, vector3_t end, int color);
    int (*debugPolyAlloc)(int color, std::span<const vector3_t> points);
    void (*debugPolyFree)(int polygon);

    int (*milliseconds)();
};

// Printing, memory, files and the clock, which need no server. The server adds the rest.
botlib_services_t BotLib_CoreServices();

// The library's copy of the table. It holds the core services until BotLibGetExports is called.
extern botlib_services_t bot_services;

[[gnu::format(NEMRA_PRINTF, 2, 3)]] void BotPrint(botlib_print_t type, const char* format, ...);
