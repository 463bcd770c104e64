/*
 * Chooses a sound back end and passes the mixer's calls on to it. SNDDMA_Init starts COM, tries
 * WASAPI if s_driver names it, and otherwise or after a failure DirectSound. While a back end
 * runs, device.backEnd points to it and device.output describes its ring; without one the output
 * is empty and painting is refused. A back end that fails for good is stopped here, and the game
 * goes on without sound.
 */
#include "platform/sound_device.h"

#include <objbase.h>

#include <utility>

#include "base/print.h"
#include "base/text.h"
#include "common/cvar.h"
#include "platform/win32/sound/back_ends.h"
#include "platform/win32/system/handle.h"

namespace {

struct {
    const soundBackEnd_t* backEnd = nullptr;
    sound_dma_t output;
    // True only if CoInitialize succeeded here, since each success needs exactly one
    // CoUninitialize.
    bool comStarted = false;
} device;

bool Start(const soundBackEnd_t& backEnd) {
    const bool started = backEnd.start(device.output);
    device.backEnd = started ? &backEnd : nullptr;
    if (!started) device.output = {};
    return started;
}

void Stop() {
    // The pointer is cleared before the back end stops, so a second Stop has nothing left to do.
    if (device.backEnd) std::exchange(device.backEnd, nullptr)->stop();
    device.output = {};
}

void EndCom() {
    if (std::exchange(device.comStarted, false)) CoUninitialize();
}

sampleEncoding_t EncodingOf(const WAVEFORMATEXTENSIBLE& wave) {
    // The subtype of a plain format holds that format's tag.
    const DWORD tag = wave.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? wave.SubFormat.Data1 : wave.Format.wFormatTag;
    if (tag == WAVE_FORMAT_PCM) return ENCODING_INTEGER;
    return tag == WAVE_FORMAT_IEEE_FLOAT ? ENCODING_FLOAT : ENCODING_UNKNOWN;
}

}  // namespace

bool SNDDMA_IsRecentWindows() {
    constexpr DWORD LAST_OLD_VERSION = 6;
    // Asks ntdll because the ordinary version functions may report an older Windows to a program
    // whose manifest does not name the newer one.
    const auto getVersion = Sys_FindFunction<LONG(RTL_OSVERSIONINFOW*)>(GetModuleHandleA("ntdll"), "RtlGetVersion");
    RTL_OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof version};
    // Windows 8.1 and its forerunners have a major version of 6 or less; Windows 10 and 11 both
    // report 10.
    return getVersion && getVersion(&version) == 0 && version.dwMajorVersion > LAST_OLD_VERSION;
}

WAVEFORMATEX SNDDMA_ToWaveFormat(const outputFormat_t& format) {
    // For 44100 Hz in 16-bit stereo a frame is 4 bytes, which gives 176400 bytes a second.
    return {.wFormatTag = WAVE_FORMAT_PCM,
            .nChannels = static_cast<WORD>(format.channels),
            .nSamplesPerSec = static_cast<DWORD>(format.rate),
            .nAvgBytesPerSec = static_cast<DWORD>(format.rate * format.BytesPerFrame()),
            .nBlockAlign = static_cast<WORD>(format.BytesPerFrame()),
            .wBitsPerSample = static_cast<WORD>(format.bits)};
}

outputFormat_t SNDDMA_FromWaveFormat(const WAVEFORMATEXTENSIBLE& wave) {
    outputFormat_t format{static_cast<int>(wave.Format.nSamplesPerSec), wave.Format.nChannels,
                          wave.Format.wBitsPerSample};
    // The mixer's 32-bit samples are floats and the smaller ones integers, so a device with 32-bit
    // integers is turned down. The encoding is filled in only when every test has passed.
    const sampleEncoding_t needed = format.bits == 32 ? ENCODING_FLOAT : ENCODING_INTEGER;
    if (format.channels != 1 && format.channels != 2) {
        Com_Printf("^3WASAPI: unsupported channel count %i\n", format.channels);
    } else if (format.bits != 8 && format.bits != 16 && format.bits != 32) {
        Com_Printf("^3WASAPI: unsupported sample count %i\n", format.bits);
    } else if (EncodingOf(wave) != needed) {
        Com_Printf("^3WASAPI: unsupported format for %i-bit samples\n", format.bits);
    } else {
        format.encoding = needed;
    }
    return format;
}

bool SNDDMA_Init() {
    cvar_t* driver = Cvar_Get("s_driver", SNDDMA_IsRecentWindows() ? "wasapi" : "dsound",
                              CVAR_ARCHIVE | CVAR_LATCHED | CVAR_ARCHIVE_IF_CHANGED);
    Cvar_SetDescription(driver,
                        "Specify sound subsystem in win32 environment:\n dsound - DirectSound\n wasapi - WASAPI\n");

    // Somebody else, an input method for one, may have started COM on this thread, in either mode.
    const HRESULT started = CoInitialize(nullptr);
    device.comStarted = SUCCEEDED(started);
    // RPC_E_CHANGED_MODE means that COM already runs here in the other mode, which will do. Any
    // other failure ends the start.
    if (!device.comStarted && started != RPC_E_CHANGED_MODE) return false;

    if (Str_EqualNoCase(driver->text, "wasapi") && Start(WASAPI_BACK_END)) return true;
    if (Start(DIRECT_SOUND_BACK_END)) return true;
    Com_DevPrintf("Failed\n");
    EndCom();
    return false;
}

void SNDDMA_Shutdown() {
    Com_DevPrintf("Shutting down sound system\n");
    Stop();
    // Comes last, because the back ends hold COM objects until they stop.
    EndCom();
}

const sound_dma_t& SNDDMA_Output() {
    return device.output;
}

int SNDDMA_GetPlayPosition() {
    if (device.backEnd && device.backEnd->needsRestart()) {
        // Kept aside because Stop clears the pointer. The same back end is started again, and if
        // that fails there is none and the position is 0.
        const soundBackEnd_t& backEnd = *device.backEnd;
        Stop();
        Com_DevPrintf("WASAPI: restart due to device configuration changes\n");
        Start(backEnd);
    }
    // The mask wraps the position and relies on a power of two: with 16384 samples, 16390 becomes
    // 6.
    return device.backEnd ? device.backEnd->playPosition(device.output) & (device.output.samples - 1) : 0;
}

bool SNDDMA_BeginPainting() {
    if (!device.backEnd) return false;
    if (device.backEnd->beginPainting(device.output)) return true;

    // An empty output marks a final failure. Otherwise the back end stays and the next call tries
    // again.
    if (device.output.frameCount == 0) Stop();
    return false;
}

void SNDDMA_EndPainting() {
    if (device.backEnd) device.backEnd->endPainting(device.output);
}

void SNDDMA_OnActivate() {
    if (device.backEnd && !device.backEnd->onActivate()) Stop();
}
