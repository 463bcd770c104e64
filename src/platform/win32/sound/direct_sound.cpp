// DirectSound: the ring is a looping buffer of the device, which the mixer locks and writes.
#include "platform/win32/sound/back_ends.h"

#include <dsound.h>

#include <algorithm>

#include "base/print.h"
#include "platform/win32/com_pointer.h"
#include "platform/win32/win32_host.h"

namespace {

// The buffer is made by the object and is released before it. While locked is set, the mixer may
// write to the ring; EndPainting clears it.
struct {
    comPointer_t<IDirectSound> object;
    comPointer_t<IDirectSoundBuffer> buffer;
    bool isVersion8 = false;
    DWORD bufferBytes = 0;
    void* locked = nullptr;
} direct;

bool SetLevel(DWORD level) {
    // DirectSound insists on a window, so the desktop's serves until the game has one.
    // SNDDMA_OnActivate sets the level again for the game's own.
    const HWND window = sys_window.window ? sys_window.window : GetDesktopWindow();
    return SUCCEEDED(direct.object->SetCooperativeLevel(window, level));
}

bool CreateObject(const CLSID& classId, const IID& interfaceId) {
    return SUCCEEDED(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, interfaceId, &direct.object));
}

bool CreateBuffer(WAVEFORMATEX wave, DWORD location) {
    // The more exact play position is asked for only when the version 8 object was created.
    // DSBCAPS_GLOBALFOCUS keeps the sound audible when another program has the focus.
    const DWORD position = direct.isVersion8 ? DSBCAPS_GETCURRENTPOSITION2 : 0;
    const DSBUFFERDESC description{.dwSize = sizeof description,
                                   .dwFlags = DSBCAPS_GLOBALFOCUS | location | position,
                                   .dwBufferBytes = SOUND_RING_BYTES,
                                   .lpwfxFormat = &wave};
    return SUCCEEDED(direct.object->CreateSoundBuffer(&description, &direct.buffer, nullptr));
}

// The message of the failure, or null.
const char* OpenDevice(const WAVEFORMATEX& wave) {
    // Tries the version 8 class first and then the older one. Both need COM running on this
    // thread. A failure at any step here may leave an object or buffer behind, which Start clears
    // with Stop.
    direct.isVersion8 = CreateObject(CLSID_DirectSound8, IID_IDirectSound8);
    if (!direct.isVersion8 && !CreateObject(CLSID_DirectSound, IID_IDirectSound)) return "failed";
    // An object made with CoCreateInstance must be initialised before use; null picks the default
    // device.
    if (FAILED(direct.object->Initialize(nullptr))) return "failed";
    Com_DevPrintf("ok\n");

    Com_DevPrintf("...setting DSSCL_PRIORITY coop level: ");
    if (!SetLevel(DSSCL_PRIORITY)) return "failed";
    Com_DevPrintf("ok\n");

    Com_DevPrintf("...creating secondary buffer: ");
    // A buffer in the device's own memory is preferred, and one mixed in software is the fallback.
    if (CreateBuffer(wave, DSBCAPS_LOCHARDWARE)) {
        Com_Printf("locked hardware.  ok\n");
    } else if (CreateBuffer(wave, DSBCAPS_LOCSOFTWARE)) {
        Com_DevPrintf("forced to software.  ok\n");
    } else {
        return "failed";
    }

    DSBCAPS capabilities{.dwSize = sizeof capabilities};
    if (FAILED(direct.buffer->Play(0, 0, DSBPLAY_LOOPING))) return "*** Looped sound play failed ***";
    if (FAILED(direct.buffer->GetCaps(&capabilities))) return "*** GetCaps failed ***";
    // The size is taken from the buffer itself, since locking, clearing and the frame count all
    // depend on the real one.
    direct.bufferBytes = capabilities.dwBufferBytes;
    return nullptr;
}

const char* DescribeLockError(HRESULT result) {
    if (result == DSERR_INVALIDCALL) return "DSERR_INVALIDCALLS";
    if (result == DSERR_PRIOLEVELNEEDED) return "DSERR_PRIOLEVELNEEDED";
    return result == DSERR_INVALIDPARAM ? "DSERR_INVALIDPARAM" : "unknown";
}

void KeepPlaying() {
    DWORD status = 0;
    // If the status cannot be read it stays 0, so the buffer is simply told to play.
    if (FAILED(direct.buffer->GetStatus(&status))) Com_Printf("Couldn't get sound buffer status\n");
    // A lost buffer has to be restored before it can play again, hence this order.
    if (status & DSBSTATUS_BUFFERLOST) direct.buffer->Restore();
    if (!(status & DSBSTATUS_PLAYING)) direct.buffer->Play(0, 0, DSBPLAY_LOOPING);
}

void Stop() {
    Com_DevPrintf("Destroying DS buffers\n");
    if (direct.buffer) {
        Com_DevPrintf("...setting NORMAL coop level\n");
        // The level is set through the object, which surely exists when there is a buffer. Without
        // a buffer this step is skipped, as the object may be missing too.
        SetLevel(DSSCL_NORMAL);
        Com_DevPrintf("...stopping and releasing sound buffer\n");
        direct.buffer->Stop();
        direct.buffer.Reset();
    }
    Com_DevPrintf("...releasing DS object\n");
    direct = {};
}

bool BeginPainting(sound_dma_t& output) {
    constexpr int LOCK_TRIES = 3;
    KeepPlaying();
    // A lost buffer is restored and locked again, up to three times. If that does not help, the
    // result is false but `output` keeps its format, so the caller can try again later. A lock
    // that is still held is used as it is.
    for (int i = 0; i < LOCK_TRIES && !direct.locked; ++i) {
        DWORD size = 0;
        // Locks the whole ring from its start, so it never wraps and needs no second region.
        const HRESULT result = direct.buffer->Lock(0, direct.bufferBytes, &direct.locked, &size, nullptr, nullptr, 0);
        if (SUCCEEDED(result)) break;

        direct.locked = nullptr;
        if (result != DSERR_BUFFERLOST) {
            Com_Printf("SNDDMA_BeginPainting: Lock failed with error '%s'\n", DescribeLockError(result));
            // Any other error is final. The empty `output` tells SNDDMA_BeginPainting, or Start
            // below, to shut the back end down.
            output = {};
            return false;
        }
        direct.buffer->Restore();
    }
    output.buffer = static_cast<uint8_t*>(direct.locked);
    return direct.locked != nullptr;
}

void EndPainting(sound_dma_t&) {
    if (direct.locked) direct.buffer->Unlock(direct.locked, direct.bufferBytes, nullptr, 0);
    direct.locked = nullptr;
}

bool Start(sound_dma_t& output) {
    Com_Printf("Initializing DirectSound\n");
    const outputFormat_t format = SNDDMA_RequestedFormat();
    if (const char* failure = OpenDevice(SNDDMA_ToWaveFormat(format))) {
        Com_Printf("%s\n", failure);
        Stop();
        return false;
    }

    // The ring is measured in frames: 65536 bytes of 16-bit stereo, at 4 bytes a frame, make
    // 16384.
    output = SNDDMA_Describe(format, static_cast<int>(direct.bufferBytes) / format.BytesPerFrame(), "DirectSound");
    // The buffer is already looping, so it is filled with silence before the mixer gets to it.
    if (BeginPainting(output)) std::fill_n(output.buffer, direct.bufferBytes, output.SilentByte());
    EndPainting(output);
    // Only a final lock error has emptied `output`. A buffer that was merely lost still counts as
    // started.
    if (output.frameCount == 0) Stop();
    return output.frameCount != 0;
}

// The write cursor: what lies before it has gone to the device already.
int PlayPosition(const sound_dma_t& output) {
    DWORD cursor = 0;
    direct.buffer->GetCurrentPosition(nullptr, &cursor);
    // Counts samples, not frames: byte 4096 of 16-bit stereo is sample 2048, with both channels
    // counted.
    return static_cast<int>(cursor) / output.BytesPerSample();
}

bool OnActivate() {
    if (SetLevel(DSSCL_PRIORITY)) return true;
    Com_Printf("sound SetCooperativeLevel failed\n");
    return false;
}

}  // namespace

// It never asks for a restart. KeepPlaying revives a lost buffer whenever painting begins.
const soundBackEnd_t DIRECT_SOUND_BACK_END = {.start = Start,
                                              .stop = Stop,
                                              .needsRestart = [] { return false; },
                                              .playPosition = PlayPosition,
                                              .beginPainting = BeginPainting,
                                              .endPainting = EndPainting,
                                              .onActivate = OnActivate};
