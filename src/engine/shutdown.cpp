// The ways down: the clean-up after an error, and quitting.
#include <string>

#include "base/print.h"
#include "base/scalar.h"
#include "client/client.h"
#include "common/redirect.h"
#include "common/state.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "platform/host.h"
#include "platform/system.h"
#include "server/server.h"
#include "vm/vm.h"

namespace {

// An error that comes back every frame must not loop for ever.
constexpr int QUICK_ERROR_MSEC = 100;
// The first error of a burst counts 0, so the fifth, each less than 100 ms after the one before,
// makes the count 4 and turns fatal.
constexpr int MAX_QUICK_ERRORS = 3;

struct {
    std::string message;
    // An error at clock time 0 is then 100 ms from this, which is not quick.
    int time = -QUICK_ERROR_MSEC;
    int quickCount = 0;
} lastError;

errorCode_t Escalate(errorCode_t code) {
    const int now = Sys_Milliseconds();
    lastError.quickCount = Math_WrapSubtract(now, lastError.time) < QUICK_ERROR_MSEC ? lastError.quickCount + 1 : 0;
    lastError.time = now;
    // With buildScript on, every error is fatal, a plain disconnect included.
    return Cvar_IsOn(com.buildScript) || lastError.quickCount > MAX_QUICK_ERRORS ? ERROR_FATAL : code;
}

void LeaveGame(const std::string& reason) {
    VM_BeginForcedUnload();
    SV_Shutdown(reason.c_str());
    Com_EndRedirect();
    CL_DisconnectIfRunning(false);
    CL_FlushMemory();
    VM_EndForcedUnload();
    FS_SetPureServerPaks("");
}

[[noreturn]] void EndWithError(const char* message) {
    const std::string reason = std::string{"Server fatal crashed: "} + message;
    VM_BeginForcedUnload();
    CL_Shutdown(reason.c_str(), true);
    SV_Shutdown(reason.c_str());
    Com_EndRedirect();
    VM_EndForcedUnload();
    // The log closes after the shutdowns, so that their messages are still written to it.
    Com_CloseLogAndJournal();
    Sys_FatalError(message);
}

void CleanUp(errorCode_t reportedCode, const char* message) {
    // This keeps the code as it was reported, even if Escalate then makes the error fatal.
    Cvar_SetInteger("com_errorCode", reportedCode);
    const errorCode_t code = Escalate(reportedCode);
    if (code != ERROR_DISCONNECT && code != ERROR_FATAL) Cvar_Set("com_errorMessage", message);
    // Commands still queued are dropped, so the rest of a script does not run on after the error.
    Cbuf_Reset();

    if (code == ERROR_DROP) {
        Com_Printf("********************\nERROR: %s\n********************\n", message);
    } else if (code != ERROR_DISCONNECT && code != ERROR_SERVER_DISCONNECT) {
        EndWithError(message);
    }

    // Before start-up has finished there is no working state to go back to, so even a drop ends
    // the program.
    if (!com.fullyInitialized) EndWithError("Error during initialization");
    LeaveGame(code == ERROR_DROP ? std::string{"Server crashed: "} + message : "Server disconnected");
}

[[noreturn]] void EndWithRecursiveError() {
    Sys_FatalError(("recursive error after: " + lastError.message).c_str());
}

}  // namespace

void Com_HandleError(const engineError_t& error) {
    if (com.errorEntered) EndWithRecursiveError();

    com.errorEntered = true;
    // CleanUp works from this copy, which also lets a recursive error name the one before it.
    lastError.message = error.message;
    try {
        CleanUp(error.code, lastError.message.c_str());
    } catch (...) {
        // Whatever the clean-up throws ends the program, as a second recovery could fail in the
        // same way.
        EndWithRecursiveError();
    }
    com.errorEntered = false;
}

void Com_Quit_f() {
    // A quit from within the error handling skips the shutdowns, which may be the very steps in
    // progress.
    if (!com.errorEntered) {
        const std::string reason = Cmd_ArgsFrom(1);
        VM_BeginForcedUnload();
        SV_Shutdown(reason.empty() ? "Server quit" : reason.c_str());
        CL_Shutdown(reason.empty() ? "Client quit" : reason.c_str(), true);
        VM_EndForcedUnload();
        // The log and the journal are files of the file system, so they close before it does.
        Com_CloseLogAndJournal();
        FS_Shutdown(true);
    }
    Sys_Quit();
}
