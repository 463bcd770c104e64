/*
 * Builds a whole client on top of the test core, and drives it by frames, key presses and caught
 * errors. The constructor puts the probe modules into the game folder and sets the engine's hooks
 * before it starts the virtual machines and the client. The helper functions then work on the
 * global client state, so they need a living TestClient.
 */
#include "client_fixture/test_client.h"

#include "client/client.h"
#include "collision/collision.h"
#include "common/hooks.h"
#include "common/state.h"
#include "platform/files.h"
#include "vm/vm.h"

namespace {

void InstallModule(const TestCore& core, const std::filesystem::path& folder, const std::string& name) {
    // Each module is added both as a native library and as bytecode.
    for (const std::string& file : {name + Sys_NativeModuleSuffix(), "vm/" + name + ".yvm"})
        core.AddFile(file, Test_ReadFile(folder / file));
}

void OfferCommand(const char* line) {
    if (!CL_CGameCommand() && !CL_UICommand()) CL_ForwardCommandToServer(line);
}

}  // namespace

TestClient::TestClient(std::string_view commandLine)
    : TestCore{"+set r_customWidth 640 +set r_customHeight 480 " + std::string{commandLine}} {
    InstallModule(*this, PROBE_CGAME, "cgame");
    InstallModule(*this, PROBE_UI, "ui");
    com_hooks.unknownCommand = OfferCommand;
    com_hooks.stopHunkUsers = CL_StopHunkUsers;
    com_hooks.forgetHunkUsers = VM_FreeAll;

    Netchan_Init(0);
    VM_Init();
    CL_Init();
    CL_StartHunkUsersIfRunning();
    // The log is emptied last, so that a test does not find the calls of the start in it.
    Test_Run("clear");
    Test_TakeCalls();
}

TestClient::~TestClient() {
    CL_Shutdown("the test is over", true);
    CM_ClearMap();
}

void Test_Frames(int count, int msec) {
    for (int i = 0; i < count; ++i) {
        com.frameTime += msec;
        Cbuf_Execute();
        CL_Frame(msec, msec);
    }
}

std::string Test_Tap(int key) {
    Test_TakeOutput();
    CL_KeyEvent(key, true, com.frameTime);
    CL_KeyEvent(key, false, com.frameTime);
    Cbuf_Execute();
    return Test_TakeOutput();
}

std::string Test_Recover(const std::function<void()>& action) {
    const std::optional<engineError_t> error = Test_Catch(action);
    if (!error) return "no error";
    // A fatal error is passed on, as the cleanup below is for errors that the client survives.
    if (error->code == ERROR_FATAL) throw *error;

    com.errorEntered = true;
    Cbuf_Reset();
    VM_BeginForcedUnload();
    CL_DisconnectIfRunning(false);
    CL_FlushMemory();
    VM_EndForcedUnload();
    com.errorEntered = false;
    return error->message;
}
