// The life of the file system: the search path of archives and directories, and the roots that it is made from.
#pragma once

#include <string>

#include "abi/services.h"
#include "common/events.h"

constexpr const char* BASE_GAME = "basey3";
constexpr const char* DEFAULT_GAME = "velkor";

// Applies the command line's paths and starts.
void FS_Init();

// Builds the search path anew; open handles stay valid. Without default.cfg it goes back to the last good directories
// with a drop error, or is fatal the first time.
void FS_Startup(int checksumFeed);

// Saves the configuration and forgets the search path. Until the next start any other call is fatal.
void FS_Shutdown(bool closeHandles);

// Restarts the game when fs_game has changed, or the file system when the feed has; tells whether it did.
bool FS_RestartIfNeeded(int checksumFeed);

bool FS_IsInitialized();

// From now on whole reads of ".cfg" files also go to this file, or come from it.
void FS_SetDataJournal(fileHandle_t journal, journalMode_t mode);

// The modification's directory, or else the base game's.
const char* FS_GetCurrentGameDir();
const char* FS_GetBaseGameDir();
const char* FS_GetBasePath();
const char* FS_GetHomePath();

// The modification's directory under the home path; empty without a modification.
std::string FS_GetHomeGamePath();

// The first library of this name below a root of the search path, or null. Free it with Sys_FreeLibrary.
void* FS_LoadLibraryFromPaths(const char* name);
