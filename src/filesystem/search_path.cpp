/*
 * Turns the path settings into one ordered list, fs.searchPath, and builds it anew when the
 * checksum feed changes. FS_Init clears the state and makes the first start. FS_Startup drops the
 * old list, registers the settings, adds directories and archives from the lowest priority to the
 * highest, and then turns the list round. An empty list is what counts as not initialized. A start
 * proves itself by finding default.cfg; its directories are then kept in lastGood for a later
 * start that does not find it.
 */
#include "filesystem/search_path.h"

#include <algorithm>
#include <utility>

#include "base/error.h"
#include "base/print.h"
#include "common/command_line.h"
#include "common/hooks.h"
#include "filesystem/files.h"
#include "filesystem/pak_cache.h"
#include "filesystem/paths.h"
#include "filesystem/pure.h"
#include "filesystem/state.h"
#include "platform/files.h"
#include "platform/system.h"

fsState_t fs;

namespace {

constexpr uint32_t PRIVATE_PATH = CVAR_INIT_ONLY | CVAR_PROTECTED | CVAR_HIDDEN_FROM_VM;

// The directories of the last start-up that found default.cfg.
struct lastGood_t {
    std::string basePath;
    std::string game;
    bool fallenBack = false;
} lastGood;

void RegisterSettings() {
    fs.debug = Cvar_Get("fs_debug", "0", 0);
    Cvar_Get("fs_copyfiles", "0", CVAR_INIT_ONLY);
    // The user reads and types these paths, so their defaults are in the host's form, which the engine also takes.
    fs.basePath = Cvar_Get("fs_basepath", Sys_DisplayPath(Sys_ExecutableDirectory()).c_str(), PRIVATE_PATH);
    fs.baseGame = Cvar_Get("fs_basegame", BASE_GAME, CVAR_INIT_ONLY | CVAR_PROTECTED);
    fs.steamPath = Cvar_Get("fs_steampath", "", PRIVATE_PATH);
    // The base path must be registered before this, because its text is the default here.
    fs.homePath = Cvar_Get("fs_homepath", fs.basePath->text, PRIVATE_PATH);
    Cvar_SetDescription(fs.homePath, "Directory to store user configuration and downloaded files.");
    fs.game = Cvar_Get("fs_game", "", CVAR_INIT_ONLY | CVAR_SYSTEMINFO);
    Cvar_SetValidation(fs.game, nullptr, nullptr, VALIDATE_DIRNAME);
    fs.excludeReference = Cvar_Get("fs_excludeReference", "", CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED | CVAR_LATCHED);
    Cvar_SetDescription(fs.excludeReference,
                        "Exclude specified pak files from download list on client side.\nFormat is <moddir>/<pakname> "
                        "(without .pk3 suffix), you may list multiple entries separated by space.");

    if (*fs.baseGame->text == '\0') Com_Error(ERROR_FATAL, "* fs_basegame is not set *");
    // Naming the base game as the modification means no modification. Left in place, it would make
    // BuildSearchPath add the same directories twice.
    if (Str_EqualNoCase(fs.game->text, fs.baseGame->text)) Cvar_Set("fs_game", "");
}

void AddPak(const std::string& osPath, const char* game, int number) {
    const pakRef_t pak = FS_LoadPak(osPath, fs.checksumFeed);
    // An archive that cannot be loaded gets no node. The path has not grown, so its number goes to
    // the next node.
    if (!pak) return;

    pak->gameName = game;
    pak->number = number;
    pak->referenced = 0;
    pak->excluded = false;
    fs.searchPath.push_back({SEARCH_PAK, pak});
}

// What is added later is searched earlier: the path is turned round when it is complete.
void FS_AddGameDir(const char* root, const char* game) {
    // Each call overwrites this, so the last directory added takes the writes: the first root's
    // modification, or its base game without one.
    fs.gameDir = game;
    fs.searchPath.push_back({SEARCH_DIR, nullptr, root, game});

    const std::string directory = FS_ComposeOSPath(root, game, {});
    std::vector<std::string> names = Sys_ListDirectory(directory, ".pk3", false);
    if (!FS_IsPure()) {
        const std::vector<std::string> unpacked = Sys_ListDirectory(directory, ".pk3dir", true);
        names.insert(names.end(), unpacked.begin(), unpacked.end());
    }
    FS_SortFileNames(names);

    for (const std::string& name : names) {
        if (Str_EndsWithNoCase(name, ".pk3")) {
            // The number is the node's index before the list is turned round. If the directory
            // itself is at 0, its first two archives get 1 and 2.
            AddPak(FS_ComposeOSPath(root, game, name), game, static_cast<int>(fs.searchPath.size()));
        } else {
            // Here the game directory is the holder and the archive's folder is the name, so the
            // two compose to a path just as a root and a game do.
            fs.searchPath.push_back({SEARCH_PK3DIR, nullptr, directory, name});
        }
    }
}

void BuildSearchPath() {
    const std::vector<const cvar_t*> roots = FS_Roots();
    for (const char* game : {fs.baseGame->text, fs.game->text}) {
        if (*game == '\0') continue;
        // Roots are listed with the most preferred first, so they are added backwards to end up in
        // front after the reversal.
        std::for_each(roots.rbegin(), roots.rend(), [game](const cvar_t* root) { FS_AddGameDir(root->text, game); });
    }

    std::ranges::reverse(fs.searchPath);
    // Archives and unpacked archives go before all plain directories, and otherwise keep their
    // order. Base game B with b0 and modification M with m0 are added as B b0 M m0, reversed to m0
    // M b0 B, and end as m0 b0 M B: a base archive beats a loose file of the modification.
    std::stable_partition(fs.searchPath.begin(), fs.searchPath.end(),
                          [](const fsSearchPath_t& node) { return node.kind != SEARCH_DIR; });
    FS_ReorderPurePaks(true);
}

void PrintSummary(int startTime) {
    const std::vector<pakRef_t> paks = FS_Paks();
    size_t fileCount = 0;
    for (const pakRef_t& pak : paks) fileCount += pak->entries.size();

    Com_Printf("...loaded in %i milliseconds\n", Sys_Milliseconds() - startTime);
    Com_Printf("----------------------\n");
    Com_Printf("%zu files in %zu pk3 files\n", fileCount, paks.size());
}

[[noreturn]] void FallBackToLastGood() {
    if (lastGood.basePath.empty()) Com_Error(ERROR_FATAL, "Couldn't load default.cfg");

    FS_ResetPureLists();
    // The remembered strings are emptied as they are taken. If the nested start fails too, it
    // finds no base path and ends fatally instead of recursing.
    Cvar_Set("fs_basepath", std::exchange(lastGood.basePath, {}).c_str());
    Cvar_Set("fs_game", std::exchange(lastGood.game, {}).c_str());
    Cvar_Set("fs_restrict", "0");
    lastGood.fallenBack = true;
    FS_Startup(fs.checksumFeed);
    // The drop comes after the restart, so a working search path is in place when the error is
    // raised.
    Com_Error(ERROR_DROP, "Invalid game folder");
}

void RememberAsGood() {
    const bool otherGame = !Str_EqualNoCase(fs.game->text, lastGood.game);
    if (otherGame && lastGood.fallenBack && !Com_SafeMode()) Cbuf_AddText("exec y3config.cfg\n");
    // This also puts fallenBack back to false, so one fallback runs the configuration at most
    // once.
    lastGood = {fs.basePath->text, fs.game->text};
}

}  // namespace

void FS_Init() {
    for (const char* name : {"fs_basepath", "fs_homepath", "fs_game", "fs_basegame", "fs_copyfiles", "fs_restrict"}) {
        Com_ApplyStartupSets(name);
    }
    Sys_RaiseStreamLimit();

    // With the old list gone, the shutdown inside FS_Startup sees nothing initialized and saves no
    // configuration.
    fs = {};
    lastGood = {};
    FS_ResetPakCache();
    FS_ResetPureLists();
    FS_ServeCore();
    FS_Startup(0);
}

void FS_Startup(int checksumFeed) {
    FS_Shutdown(false);
    fs.checksumFeed = checksumFeed;
    Com_Printf("----- FS_Startup -----\n");
    RegisterSettings();

    const int startTime = Sys_Milliseconds();
    const std::string cacheFile = FS_ComposeOSPath(FS_GetHomePath(), "pk3cache.dat", {});
    // AddPak loads archives while the path is being built, so the cache must be in use before
    // that.
    FS_BeginPakCacheUse(cacheFile);
    BuildSearchPath();
    FS_AddCommands();
    PrintSummary(startTime);
    // This start has already taken up the new value; a flag left set would make FS_RestartIfNeeded
    // restart the game again.
    fs.game->modified = false;

    FS_CheckBaseGame();
    if (FS_IsInitialized()) FS_EndPakCacheUse(cacheFile, FS_Paks());

    if (FS_ReadFileLength("default.cfg") < 0) FallBackToLastGood();
    RememberAsGood();
}

void FS_Shutdown(bool closeHandles) {
    if (closeHandles) FS_CloseAllHandles();
    // Saving must come before the list is cleared, since file calls are fatal without one.
    if (FS_IsInitialized()) com_hooks.saveConfigIfModified();
    fs.searchPath.clear();
    FS_RemoveCommands();
}

bool FS_RestartIfNeeded(int checksumFeed) {
    if (fs.game->modified) {
        com_hooks.gameRestart(checksumFeed, true);
        return true;
    }
    if (checksumFeed != fs.checksumFeed) {
        FS_Startup(checksumFeed);
        return true;
    }
    FS_ReorderPurePaks(false);
    return false;
}

bool FS_IsInitialized() {
    return !fs.searchPath.empty();
}

void FS_RequireInitialized() {
    if (!FS_IsInitialized()) Com_Error(ERROR_FATAL, "Filesystem call made without initialization");
}

std::vector<pakRef_t> FS_Paks() {
    std::vector<pakRef_t> paks;
    for (const fsSearchPath_t& node : fs.searchPath) {
        if (node.pak) paks.push_back(node.pak);
    }
    return paks;
}

std::string FS_ShownDirectory(const fsSearchPath_t& node) {
    return Sys_DisplayPath(FS_ComposeOSPath(node.path, node.gamedir, {}));
}

std::vector<const cvar_t*> FS_Roots() {
    std::vector<const cvar_t*> roots;
    for (const cvar_t* root : {fs.homePath, fs.basePath, fs.steamPath}) {
        // The home path defaults to the base path. The two are then one root, and the home
        // variable, being first, stands for it.
        const auto isSame = [root](const cvar_t* other) { return Str_EqualNoCase(root->text, other->text); };
        if (*root->text != '\0' && std::ranges::none_of(roots, isSame)) roots.push_back(root);
    }
    return roots;
}

const char* FS_GetCurrentGameDir() {
    return *fs.game->text != '\0' ? fs.game->text : fs.baseGame->text;
}

const char* FS_GetBaseGameDir() {
    return fs.baseGame->text;
}

const char* FS_GetBasePath() {
    return fs.basePath ? fs.basePath->text : "";
}

const char* FS_GetHomePath() {
    return fs.homePath && *fs.homePath->text != '\0' ? fs.homePath->text : FS_GetBasePath();
}

std::string FS_GetHomeGamePath() {
    return *fs.game->text != '\0' ? FS_ComposeOSPath(FS_GetHomePath(), fs.game->text, {}) : "";
}

void* FS_LoadLibraryFromPaths(const char* name) {
    for (const fsSearchPath_t& node : fs.searchPath) {
        // Only game directories have a root as their path. The library is looked for in the root
        // itself, beside the game directories and not inside them.
        if (node.kind != SEARCH_DIR) continue;
        if (void* library = Sys_LoadLibrary(FS_ComposeOSPath(node.path, name, {}))) return library;
    }
    return nullptr;
}
