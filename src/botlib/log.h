// The library's log file, for those who write bots.
#pragma once

#include <cstdio>

// Opens the file in the home game directory, if the library variable "log" is set.
void BotLogOpen(const char* name);
void BotLogClose();
bool BotLogIsOpen();

// At the library's teardown: closes the log when one is open.
void BotLogShutdown();

// The open log, for those who write to it themselves; null without one.
std::FILE* BotLogFile();

// Writes the text as it is; nothing without a log.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void BotLogPrintf(const char* format, ...);
