// The library's log file, for those who write bots.
#pragma once

// Opens the file in the home game directory, if the library variable "log" is set.
void BotLogOpen(const char* name);
void BotLogClose();
bool BotLogIsOpen();

// Writes the text as it is; nothing without a log.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void BotLogPrintf(const char* format, ...);
