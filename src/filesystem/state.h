// The search path and the settings, for the file system's own files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/cvar.h"
#include "filesystem/pak.h"

enum searchKind_t {
    SEARCH_PAK,
    SEARCH_DIR,     // a game directory
    SEARCH_PK3DIR,  // an unpacked archive; hidden while a pure server is in charge
};

struct fsSearchPath_t {
    searchKind_t kind = SEARCH_PAK;
    pakRef_t pak;
    std::string path;     // of a directory: what holds it
    std::string gamedir;  // and its name
};

struct fsState_t {
    std::vector<fsSearchPath_t> searchPath;
    std::string gameDir;  // where writes go
    int32_t checksumFeed = 0;

    cvar_t* debug = nullptr;
    cvar_t* basePath = nullptr;
    cvar_t* baseGame = nullptr;
    cvar_t* steamPath = nullptr;
    cvar_t* homePath = nullptr;
    cvar_t* game = nullptr;
    cvar_t* excludeReference = nullptr;
};

extern fsState_t fs;

// Fatal without a search path.
void FS_RequireInitialized();

// The archives, in search order.
std::vector<pakRef_t> FS_Paks();

// The home, base and store paths that are set, each once, with the names of their variables.
std::vector<const cvar_t*> FS_Roots();

// A directory node's OS path in the form the user reads.
std::string FS_ShownDirectory(const fsSearchPath_t& node);

// Whether a pure list is in force, and whether it lets the node be searched.
bool FS_IsPure();
bool FS_IsSearchable(const fsSearchPath_t& node);

// Sorts the archives as the pure list has them; only when that has not happened yet, unless `again`.
void FS_ReorderPurePaks(bool again);
void FS_ResetPureLists();

// Notes that the member is being used.
void FS_MarkReferenced(fsPak_t& pak, const char* member);

// Warns of base archives that are missing or changed; fatal when nothing could be played.
void FS_CheckBaseGame();

void FS_CloseAllHandles();

// For `path` and `lsof`.
void FS_PrintHandles(bool withOwners);

void FS_AddCommands();
void FS_RemoveCommands();

// Gives the core its way to scripts, history and listings.
void FS_ServeCore();
