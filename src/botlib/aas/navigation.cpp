/*
 * Runs the navigation world from setup through map loads and frames to shutdown, with the global
 * `aas` as the shared state. AAS_WorldSetup makes the entity slots, then AAS_WorldLoadMap reads a
 * map and prepares the reachability work. AAS_WorldFrame does that work one step per call, and
 * when a step reports that none is left, AAS_CompleteWorld builds clusters, saves if asked and
 * sets up routing. Loading a map and shutting down both start with Unload, so what was built on
 * the old areas goes first.
 */
#include "botlib/aas/navigation.h"

#include <algorithm>
#include <cstdarg>

#include "base/path.h"
#include "base/scalar.h"
#include "base/text.h"
#include "botlib/aas/area_file.h"
#include "botlib/aas/clusters.h"
#include "botlib/aas/debug_lines.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/world.h"
#include "botlib/memory.h"
#include "botlib/variables.h"

namespace {

// The module chooses how many entities there are; this keeps it from choosing all memory.
constexpr int MAX_ENTITY_SLOTS = 1 << 16;
constexpr int MAX_FATAL_TEXT = 1024;

// Routing and reachability shut down before the area data is freed. The entity lists are set up
// again last, when the old areas are gone.
void Unload() {
    AAS_RoutingShutdown();
    AAS_ReachabilityShutdown();
    AAS_FreeAreaData();
    AAS_SetupAreaEntityLists();
}

void SaveAreaFile() {
    if (BotLibVarDeclareValue("aasoptimize", "0") != 0) AAS_StripAreaGeometry();

    if (AAS_WriteAreaFile(aas.fileName.c_str())) {
        BotPrint(BOTPRINT_MESSAGE, "%s written successfully\n", aas.fileName.c_str());
    } else {
        BotPrint(BOTPRINT_ERROR, "couldn't write %s\n", aas.fileName.c_str());
    }
}

// A failed cluster build unloads the map, but a failed save is just printed and routing still
// starts. `initialized` is set last, so AAS_WorldInitialized stays false until routing has been
// set up.
void AAS_CompleteWorld() {
    if (!AAS_BuildClusters()) {
        BotPrint(BOTPRINT_ERROR, "couldn't divide %s into clusters\n", aas.fileName.c_str());
        return Unload();
    }
    if (aas.needsSaving || BotLibVarValueOf("forcewrite") != 0) SaveAreaFile();

    AAS_RoutingSetup();
    aas.initialized = true;
    BotPrint(BOTPRINT_MESSAGE, "AAS initialized.\n");
}

// The map's entities and its area file. A file that cannot be read leaves the world unloaded.
botlib_error_t AAS_LoadWorldFiles(const char* mapName) {
    aas.mapName = std::string{mapName}.substr(0, MAX_GAME_PATH - 1);
    AAS_LoadMapEntities();

    char fileName[MAX_GAME_PATH];
    Com_sprintf(fileName, "maps/%s.aas", aas.mapName.c_str());
    if (const botlib_error_t error = AAS_ReadAreaFile(fileName)) return error;
    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", fileName);
    aas.fileName = fileName;
    return BOTLIB_ERR_NONE;
}

// Such a variable is a request, which is served once.
bool TakeRequest(const char* name) {
    if (BotLibVarValueOf(name) == 0) return false;
    BotLibVarAssign(name, "0");
    return true;
}

}  // namespace

botlib_error_t AAS_WorldSetup() {
    // The library has declared it already, with its own default.
    const float maxEntities = BotLibVarDeclareValue("maxentities", "1024");
    BotLibVarDeclare("saveroutingcache", "0");

    // A variable of -5 gives 0 slots, and one of 100000 gives 65536.
    AAS_SetupEntities(std::clamp(Math_FloatToInt(maxEntities), 0, MAX_ENTITY_SLOTS));
    aas.frameCount = 0;
    return BOTLIB_ERR_NONE;
}

void AAS_WorldShutdown() {
    Unload();
    AAS_FreeDebugLines();
    AAS_DropMapEntities();
    AAS_SetupEntities(0);
    aas = {};
    BotPrint(BOTPRINT_MESSAGE, "AAS shutdown.\n");
}

botlib_error_t AAS_WorldLoadMap(const char* mapName) {
    // Null counts as success and leaves the current map in place.
    if (!mapName) return BOTLIB_ERR_NONE;

    // The old map goes before the new file is read, so a failed read does not bring it back.
    Unload();
    if (const botlib_error_t error = AAS_LoadWorldFiles(mapName)) return error;

    AAS_SetupPhysics();
    AAS_SetupAreaEntityLists();
    AAS_ReachabilitySetup();
    return BOTLIB_ERR_NONE;
}

void AAS_WorldFrame(float time) {
    aas.time = time;
    // Unlinking comes before marking; swapped, entities would be unlinked right after being
    // marked.
    AAS_UnlinkStaleEntities();
    AAS_MarkEntitiesStale();
    if (aas.loaded && !aas.initialized && !AAS_ReachabilityWorkStep()) AAS_CompleteWorld();

    // Without `developer` these requests are not taken, so they stay set until it is on.
    if (aas.developer) {
        if (TakeRequest("showcacheupdates")) AAS_PrintCacheStats();

        if (TakeRequest("showmemoryusage")) BotMemReportUsage();
        if (TakeRequest("memorydump")) BotMemDumpLabels();
    }
    if (TakeRequest("saveroutingcache")) AAS_SaveRouteCache();
    ++aas.frameCount;
}

bool AAS_WorldLoaded() {
    return aas.loaded;
}

bool AAS_WorldInitialized() {
    return aas.initialized;
}

float AAS_WorldTime() {
    return aas.time;
}

int AAS_WorldPointContents(vector3_t point) {
    return bot_services.contentsAt(point);
}

void AAS_FatalPrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = Str_FormatList(format, arguments);
    va_end(arguments);
    // The text is passed as an argument, so a percent sign in it is not read as a format. At most
    // 1023 characters are printed.
    BotPrint(BOTPRINT_FATAL, "%.*s", MAX_FATAL_TEXT - 1, text.c_str());
}
