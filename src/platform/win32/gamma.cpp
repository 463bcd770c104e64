// The monitor's hardware gamma ramp.
#include "base/print.h"
#include "common/state.h"
#include "platform/shared/gamma_ramp.h"
#include "platform/win32/monitor.h"

namespace {

struct {
    gammaRamp_t desktopRamp;
    bool saved = false;
    bool changed = false;
} gamma;

bool IsRemoteSession() {
    if (GetSystemMetrics(SM_REMOTESESSION)) return true;

    // A remote desktop on a virtual graphics card passes for local, but it is not the session of the real screen.
    DWORD screenSession = 0;
    DWORD ownSession = 0;
    DWORD size = sizeof screenSession;
    return RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Terminal Server\\", "GlassSessionId",
                        RRF_RT_REG_DWORD, nullptr, &screenSession, &size) == ERROR_SUCCESS &&
           ProcessIdToSessionId(GetCurrentProcessId(), &ownSession) && ownSession != screenSession;
}

// `transfer` is GetDeviceGammaRamp or SetDeviceGammaRamp.
bool TransferRamp(BOOL(WINAPI* transfer)(HDC, void*), gammaRamp_t& ramp) {
    const char* device = GLW_MonitorName();
    const HDC context = device ? CreateDCA("DISPLAY", device, nullptr, nullptr) : GetDC(GetDesktopWindow());
    const bool succeeded = transfer(context, ramp.data());
    device ? DeleteDC(context) : ReleaseDC(GetDesktopWindow(), context);
    return succeeded;
}

}  // namespace

bool GLW_InitGamma(video_config_t& config) {
    // With the window kept across a restart, the game's own ramp would be taken for the desktop's.
    GLW_RestoreGammaRamp();

    gamma.saved = !IsRemoteSession() && TransferRamp(GetDeviceGammaRamp, gamma.desktopRamp) &&
                  TransferRamp(SetDeviceGammaRamp, gamma.desktopRamp) && Gamma_CheckSavedRamp(gamma.desktopRamp);
    config.supports_hardware_gamma = gamma.saved;
    return gamma.saved;
}

void GLW_SetGammaRamp(gammaTable_t red, gammaTable_t green, gammaTable_t blue) {
    if (!com.windowFocused || !gamma.saved) return;

    Com_DevPrintf("performing gamma clamp.\n");
    gammaRamp_t ramp = {Gamma_BuildChannel(red), Gamma_BuildChannel(green), Gamma_BuildChannel(blue)};
    if (TransferRamp(SetDeviceGammaRamp, ramp)) {
        gamma.changed = true;
    } else {
        Com_Printf("^3SetDeviceGammaRamp failed.\n");
    }
}

bool GLW_RestoreGammaRamp() {
    if (!gamma.changed) return false;
    gamma.changed = !TransferRamp(SetDeviceGammaRamp, gamma.desktopRamp);
    return true;
}
