// All text output of the engine starts here.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t MAX_PRINT_TEXT = 8192;

struct printHooks_t {
    void (*print)(const char* text) = [](const char* text) { std::fputs(text, stdout); };
    bool (*isDeveloper)() = [] { return false; };
};

// Decides where printed text goes from now on.
void Com_SetPrintHooks(const printHooks_t& hooks);

// Prints to the consoles and the log, or to the active redirection. Text beyond MAX_PRINT_TEXT is cut.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void Com_Printf(const char* format, ...);

// Prints in the developer's colour, and only while `developer` is set.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void Com_DevPrintf(const char* format, ...);
