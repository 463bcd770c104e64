// The program's command line: console lines, each behind a '+'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

constexpr size_t MAX_COMMAND_LINE = 1024;  // terminator included

// Splits the text into at most 32 lines. What stands before the first '+' is dropped.
void Com_ParseCommandLine(std::string_view commandLine);

struct windowSettings_t {
    std::string consoleTitle;  // empty for the default
    std::optional<int> x;
    std::optional<int> y;
};

// Takes from the lines what is needed before the console window exists; also the window title and the second remote
// console password, which must never become variables.
windowSettings_t Com_ScanWindowSettings();

// Applies the "set" lines for one variable, or for all when `name` is null.
void Com_ApplyStartupSets(const char* name);
// Applies the "set" lines again after the scripts, so that the command line overrides them. A variable that already
// holds its line's value is left alone, so that no protected one reports a refusal of what it took.
void Com_ReapplyStartupSets();

// Whether a "safe" or "cvar_restart" line is there. That line is used up.
bool Com_SafeMode();

// Appends all lines but the "set" lines to the command buffer; false when there was none.
bool Com_QueueStartupCommands();
