#include "botlib/aas/navigation.h"

#include "base/path.h"
#include "botlib/aas/area_file.h"
#include "botlib/aas/clusters.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/world.h"
#include "botlib/variables.h"

namespace {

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

// Such a variable is a request, which is served once.
bool TakeRequest(const char* name) {
    if (BotLibVarValueOf(name) == 0) return false;
    BotLibVarAssign(name, "0");
    return true;
}

}  // namespace

void AAS_WorldSetup(int maxEntities) {
    BotLibVarDeclare("saveroutingcache", "0");
    AAS_SetupEntities(maxEntities);
    aas.frameCount = 0;
}

void AAS_WorldShutdown() {
    Unload();
    AAS_DropMapEntities();
    AAS_SetupEntities(0);
    aas = {};
    BotPrint(BOTPRINT_MESSAGE, "AAS shutdown.\n");
}

botlib_error_t AAS_WorldLoadMap(const char* mapName) {
    if (!mapName) return BOTLIB_ERR_NONE;

    Unload();
    aas.mapName = std::string{mapName}.substr(0, MAX_GAME_PATH - 1);
    aas.fileName = "maps/" + aas.mapName + ".aas";
    AAS_LoadMapEntities();
    if (const botlib_error_t error = AAS_ReadAreaFile(aas.fileName.c_str())) return error;
    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", aas.fileName.c_str());

    AAS_SetupPhysics();
    AAS_SetupAreaEntityLists();
    AAS_ReachabilitySetup();
    return BOTLIB_ERR_NONE;
}

void AAS_WorldFrame(float time) {
    aas.time = time;
    AAS_UnlinkStaleEntities();
    AAS_MarkEntitiesStale();
    if (aas.loaded && !aas.initialized && !AAS_ReachabilityWorkStep()) AAS_CompleteWorld();

    if (aas.developer) {
        if (TakeRequest("showcacheupdates")) AAS_PrintCacheStats();

        // Modules may ask for these, but the reports are in `meminfo`.
        TakeRequest("showmemoryusage");
        TakeRequest("memorydump");
    }
    if (TakeRequest("saveroutingcache")) AAS_SaveRouteCache();
    ++aas.frameCount;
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
