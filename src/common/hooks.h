// What the core needs of the layers built on it. engine/ fills the table; as it starts out, nothing is there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A file of the home game directory as it was read: not there at all, or there, with its text when it was read whole
// within the limit.
struct homeFile_t {
    bool exists = false;
    std::optional<std::string> text;
};

struct coreHooks_t {
    // A line that is neither command nor variable, already tokenized: for the modules, or else for the server.
    void (*unknownCommand)(const char* line) = [](const char*) {};

    // Before and after Hunk_Clear empties the hunk.
    void (*stopHunkUsers)() = [] {};
    void (*forgetHunkUsers)() = [] {};

    // Queues the platform's waiting input.
    void (*pumpMessages)() = [] {};
    const char* (*consoleInput)() = []() -> const char* { return nullptr; };

    // The event journal; each tells whether all bytes passed.
    bool (*readJournal)(std::span<uint8_t> bytes) = [](std::span<uint8_t>) { return false; };
    bool (*writeJournal)(std::span<const uint8_t> bytes) = [](std::span<const uint8_t>) { return false; };

    // Files: a script along the search path, a file of the home game directory, and sorted names for completion.
    std::optional<std::string> (*readScript)(const char* name) = [](const char*) {
        return std::optional<std::string>{};
    };
    homeFile_t (*readHomeFile)(const char* name, size_t sizeLimit) = [](const char*, size_t) { return homeFile_t{}; };
    bool (*writeHomeFile)(const char* name, std::string_view text) = [](const char*, std::string_view) {
        return false;
    };
    std::vector<std::string> (*listFiles)(const char* directory, const char* extension, bool stripExtension,
                                          uint32_t listFlags) = [](const char*, const char*, bool, uint32_t) {
        return std::vector<std::string>{};
    };

    // Com_SaveConfigIfModified, Com_GameRestart and Com_EventLoop, for the file system and the client.
    void (*saveConfigIfModified)() = [] {};
    void (*gameRestart)(int checksumFeed, bool disconnect) = [](int, bool) {};
    int (*eventLoop)() = [] { return 0; };
};

extern coreHooks_t com_hooks;
