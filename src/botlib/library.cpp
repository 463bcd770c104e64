/*
 * Leads the library from set-up through map loads and frames to teardown, calling its parts in a
 * fixed order. BotLibInitialize sets the shared flag last, and the entries for maps, frames and
 * entities refuse to run without it. Variables may be set before set-up, which reads some of them,
 * and teardown drops them all.
 */
#include "botlib/library.h"

#include <algorithm>

#include "base/scalar.h"
#include "botlib/aas/world.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/weapons.h"
#include "botlib/ai/weights.h"
#include "botlib/botlib.h"
#include "botlib/log.h"
#include "botlib/memory.h"
#include "botlib/variables.h"

namespace {

// The module chooses how many clients and entities there are; this keeps it from choosing all memory.
constexpr int MAX_SLOTS = 1 << 16;

// Naming no slot leaves each one at its default, so the table is complete without a list here.
constexpr botlib_api_t API;

// What lasts from set-up to teardown.
struct {
    bool isSetUp = false;
    int maxClients = 0;
} library;

// Declares the variable with its default and returns its value as a whole number from 0 to
// MAX_SLOTS: 64 stays 64, -5 becomes 0 and 100000 becomes 65536.
int DeclareCount(const char* name, const char* defaultText) {
    return std::clamp(Math_FloatToInt(BotLibVarDeclareValue(name, defaultText)), 0, MAX_SLOTS);
}

bool IsSetUpOrComplain(const char* entry) {
    if (!library.isSetUp) BotPrint(BOTPRINT_ERROR, "%s: bot library used before being setup\n", entry);
    return library.isSetUp;
}

}  // namespace

const botlib_api_t* BotLibGetExports(int version, const botlib_services_t& services) {
    // A copy, so the caller's record need not outlive the call, though the functions it points to
    // must.
    bot_services = services;
    if (version == BOTLIB_API_VERSION) return &API;

    BotPrint(BOTPRINT_ERROR, "Mismatched BOTLIB_API_VERSION: expected %i, got %i\n", BOTLIB_API_VERSION, version);
    return nullptr;
}

const botlib_api_t& BotLib_Api() {
    return API;
}

botlib_error_t BotLibInitialize() {
    // Clears the flag first, so a set-up that stops at an error leaves the library marked as not
    // set up.
    library = {};
    aas.developer = BotLibVarValueOf("bot_developer") != 0;
    if (aas.developer) BotLogOpen("botlib.log");
    BotPrint(BOTPRINT_MESSAGE, "------- BotLib Initialization -------\n");

    library.maxClients = DeclareCount("maxclients", "64");
    // The count itself is not used here. The call is made to declare the variable before the
    // navigation is set up.
    DeclareCount("maxentities", "1024");

    // The navigation comes first: what bots do is set up on top of it.
    if (const botlib_error_t error = AAS_WorldSetup()) return error;
    BotActionSetup(library.maxClients);
    if (const botlib_error_t error = BotSetupWeapons()) return error;
    if (const botlib_error_t error = BotSetupGoals()) return error;
    if (const botlib_error_t error = BotSetupChat()) return error;
    BotSetupMove();

    library.isSetUp = true;
    return BOTLIB_ERR_NONE;
}

botlib_error_t BotLibTeardown() {
    if (!library.isSetUp) return BOTLIB_ERR_NOTSETUP;

    // The parts go first, while the navigation, the variables and the hunk blocks still exist. The
    // hunk can be given back only when nothing uses its blocks any more.
    BotShutdownChat();
    BotShutdownMove();
    BotShutdownGoals();
    BotShutdownWeapons();
    BotFreeWeightFileList();
    BotFreeAllCharacters();
    AAS_WorldShutdown();
    BotActionShutdown();
    BotLibVarFreeAll();
    Precomp_FreeGlobalDefines();
    BotMemFreeHunk();
    BotLogShutdown();

    library.isSetUp = false;
    Precomp_CheckOpenHandles();
    return BOTLIB_ERR_NONE;
}

void BotLibSetVariable(const char* name, const char* value) {
    BotLibVarAssign(name, value);
}

const char* BotLibGetVariable(const char* name) {
    return BotLibVarText(name);
}

botlib_error_t BotLoadMap(const char* mapName) {
    if (!IsSetUpOrComplain("BotLoadMap")) return BOTLIB_ERR_NOTSETUP;

    BotPrint(BOTPRINT_MESSAGE, "------------ Map Loading ------------\n");
    if (const botlib_error_t error = AAS_WorldLoadMap(mapName)) return error;
    // Items and movers come after the navigation of the map, and are left out when that fails.
    BotLoadLevelItems();
    BotClassifyMoverModels();

    BotPrint(BOTPRINT_MESSAGE, "-------------------------------------\n");
    return BOTLIB_ERR_NONE;
}

botlib_error_t BotStartFrame(float time) {
    if (!IsSetUpOrComplain("BotStartFrame")) return BOTLIB_ERR_NOTSETUP;
    AAS_WorldFrame(time);
    return BOTLIB_ERR_NONE;
}

botlib_error_t BotUpdateEntity(int number, const bot_entity_update_t* state) {
    if (!IsSetUpOrComplain("BotUpdateEntity")) return BOTLIB_ERR_NOTSETUP;
    if (number >= 0 && number < AAS_EntityCount()) return AAS_UpdateEntity(number, state);

    BotPrint(BOTPRINT_ERROR, "BotUpdateEntity: invalid entity number %d, [0, %d]\n", number, AAS_EntityCount() - 1);
    return BOTLIB_ERR_BADENTITY;
}

int BotLibTest(int, const char*, vector3_t, vector3_t) {
    return 0;
}
