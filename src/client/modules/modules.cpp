/*
 * Loads, calls and unloads the two modules, and holds the pointers that tell whether they run.
 * Loading goes through Load, which settles how the module is executed, and calls go through Call,
 * which counts how deep they are nested. Unload clears the pointer before it tells the module to
 * shut down, and then frees it with what it left open. Failures to load leave as drop errors from
 * the init functions.
 */
#include "client/modules/modules.h"

#include "base/error.h"
#include "base/print.h"
#include "botlib/source_calls.h"
#include "client/client.h"
#include "client/console/console.h"
#include "client/input/keys.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "common/zone.h"
#include "filesystem/pure.h"
#include "platform/system.h"
#include "vm/vm.h"

namespace {

struct {
    vm_t* cgame = nullptr;
    vm_t* ui = nullptr;
    // A count and not a flag, so that the end of a nested call does not hide the one around it.
    int callDepth = 0;
} modules;

// A call can end in an exception, as Unload expects, and the destructor lowers the depth then too.
struct callScope_t {
    callScope_t() { ++modules.callDepth; }
    ~callScope_t() { --modules.callDepth; }
};

int32_t Call(vm_t* module, int32_t entry, int32_t first = 0, int32_t second = 0, int32_t third = 0) {
    if (!module) return 0;

    const callScope_t scope;
    return static_cast<int32_t>(VM_Call(module, entry, first, second, third));
}

// Only bytecode comes out of the archives that a pure server vouches for.
vm_t* Load(vmSlot_t slot, vmSystemCalls_t systemCalls, const char* modeVariable) {
    auto mode = static_cast<vmInterpret_t>(Cvar_GetIntegerValue(modeVariable));
    // This changes the mode for this load only and leaves the variable as it is.
    if (connection.pureServer && mode != VMI_BYTECODE) mode = VMI_COMPILED;
    return VM_Create(slot, systemCalls, mode);
}

// The module goes with the files and sources that it left open.
void Free(vm_t* module, fsOwner_t owner) {
    // The slot has to be read while the module still exists; its sources are freed by that number
    // afterwards.
    const vmSlot_t slot = VM_SlotOf(*module);
    VM_Free(module);
    FS_VM_CloseLeakedFiles(owner);
    Precomp_FreeModuleSources(slot);
}

// This also runs in the clean-up after an error, where a second one would be fatal.
void Unload(vm_t*& slot, int32_t shutdownEntry, fsOwner_t owner) {
    // With the pointer emptied first, a failure in the shutdown call cannot lead to a second
    // shutdown of the same module. The local copy still serves for the call and for Free.
    vm_t* module = std::exchange(slot, nullptr);
    try {
        Call(module, shutdownEntry);
    } catch (const engineError_t& error) {
        // A fatal error passes on before Free is reached. Any other engine error is only printed,
        // and the module is freed all the same.
        if (error.code == ERROR_FATAL) throw;
        Com_Printf("^3WARNING: a module failed while shutting down: %s\n", error.message.c_str());
    }
    Free(module, owner);
}

vm_t* LoadUI() {
    vm_t* module = Load(VM_UI, CL_UISystemCalls, "vm_ui");
    if (module || !connection.pureServer || !CL_GameSwitch()) return module;

    // The server's own may have yet to be downloaded, and the connection screen is needed for that.
    FS_SetPureServerPaks("");
    return Load(VM_UI, CL_UISystemCalls, "vm_ui");
}

}  // namespace

void CL_InitCGame() {
    const int startTime = Sys_Milliseconds();
    Con_Close();
    re.RE_AllowVertexLight(true);

    modules.cgame = Load(VM_CGAME, CL_CGameSystemCalls, "vm_cgame");
    if (!modules.cgame) Com_Error(ERROR_DROP, "VM_Create on cgame failed");

    // CL_SetCGameTime looks for the first snapshot only from CONN_PRIMED on, so the client cannot
    // become active while CG_INIT still runs.
    cls.state = CONN_LOADING;
    CL_CallCGame(CG_INIT, connection.serverMessageSequence, connection.lastExecutedServerCommand, connection.clientNum);
    // This comes after CG_INIT so that it also covers variables created during that call.
    if (!connection.cheatsAllowed && !connection.playback.active) Cvar_ResetCheatVars();

    cls.state = CONN_PRIMED;
    Com_Printf("CL_InitCGame: %5.2f seconds\n", Math_WrapSubtract(Sys_Milliseconds(), startTime) * 0.001);
    re.RE_EndLevelLoad();

    if (!Sys_IsLowPhysicalMemory()) Com_TouchMemory();
    Con_ClearNotify();
    cls.lastModuleStart = Sys_Milliseconds();
}

void CL_ShutdownCGame() {
    // The bit is dropped before the check, so it goes even when no module runs.
    Key_SetCatcher(Key_GetCatcher() & ~CATCH_CGAME);
    if (!modules.cgame) return;

    re.RE_AllowVertexLight(false);
    Unload(modules.cgame, CG_SHUTDOWN, FS_OWNER_CGAME);
}

void CL_InitUI() {
    re.RE_AllowVertexLight(false);
    modules.ui = LoadUI();
    if (!modules.ui) Com_Error(ERROR_DROP, "VM_Create on UI failed");

    const int32_t version = CL_CallUI(UI_GETAPIVERSION);
    if (version != UI_API_VERSION && version != UI_OLD_API_VERSION) {
        // A module with another interface version is freed without UI_SHUTDOWN. The pointer is
        // emptied before the error, so CL_UIRuns does not report a freed module.
        Free(std::exchange(modules.ui, nullptr), FS_OWNER_UI);
        Com_Error(ERROR_DROP, "User Interface is version %d, expected %d", version, UI_API_VERSION);
    }
    // The argument is true only while a connection is under way: false when disconnected, and
    // false again once in the game.
    CL_CallUI(UI_INIT, cls.state > CONN_DISCONNECTED && cls.state < CONN_ACTIVE);
}

void CL_ShutdownUI() {
    Key_SetCatcher(Key_GetCatcher() & ~CATCH_UI);
    cls.uiStarted = false;
    // Unload ends in Free, which dereferences the module, so a null pointer has to be stopped
    // here.
    if (modules.ui) Unload(modules.ui, UI_SHUTDOWN, FS_OWNER_UI);
}

bool CL_CGameRuns() {
    return modules.cgame != nullptr;
}

bool CL_UIRuns() {
    return modules.ui != nullptr;
}

bool CL_InsideModule() {
    return modules.callDepth > 0;
}

int32_t CL_CallCGame(cgameEntry_t entry, int32_t first, int32_t second, int32_t third) {
    return Call(modules.cgame, entry, first, second, third);
}

int32_t CL_CallUI(uiEntry_t entry, int32_t first, int32_t second) {
    return Call(modules.ui, entry, first, second);
}

void CL_DrawCGameFrame(stereoEye_t eye) {
    CL_CallCGame(CG_DRAW_ACTIVE_FRAME, cl.serverTime, eye, connection.playback.active);
}

bool CL_CGameCommand() {
    return CL_CallCGame(CG_CONSOLE_COMMAND) != 0;
}

bool CL_UICommand() {
    return CL_CallUI(UI_CONSOLE_COMMAND, cls.realTime) != 0;
}
