// WASAPI in shared mode: a thread of our own copies from the ring whenever the audio engine asks for more.
#include "platform/win32/sound/back_ends.h"

#include <audioclient.h>
#include <avrt.h>

#include <cstring>
#include <string>

#include "base/print.h"
#include "base/text.h"
#include "common/state.h"
#include "platform/win32/com_pointer.h"
#include "platform/win32/sound/device_watcher.h"
#include "platform/win32/system/handle.h"

namespace {

// REFERENCE_TIME counts units of 100 nanoseconds, so 10000 of them make a millisecond.
constexpr REFERENCE_TIME TICKS_PER_MILLISECOND = 10000;
// Only what is committed at first; the stack can still grow up to the reserve set in the
// executable.
constexpr SIZE_T THREAD_STACK_BYTES = 4096;

// The output thread has only these, and only between its start and the wait for its end.
struct connection_t {
    comPointer_t<IMMDeviceEnumerator> enumerator;
    comPointer_t<IMMDevice> device;
    comPointer_t<IAudioClient> client;
    comPointer_t<IAudioRenderClient> renderer;
    kernelHandle_t audioEvent;
    kernelHandle_t startEvent;
    kernelHandle_t thread;
    UINT32 bufferFrames = 0;
    bool developer = false;
    std::string report;  // printing is for the main thread, which reads this after the start event
};

struct {
    connection_t link;
    soundRing_t ring;
    DeviceWatcher watcher;
    // Atomic because both threads use it: the output thread clears it when it ends, and Stop
    // clears it to make that thread end.
    std::atomic<bool> running = false;
} wasapi;

connection_t& link = wasapi.link;

bool Fail(const char* what) {
    Com_Printf("^3WASAPI: %s\n", what);
    return false;
}

bool FailOnThread(const char* message) {
    link.report += message;
    return false;
}

// Fills the whole buffer with silence before the client starts, so that the engine has something
// to play until its first event brings in FeedEngine. The silent flag spares writing the frames.
bool StartPlayback() {
    if (link.developer) {
        REFERENCE_TIME latency = 0;
        if (FAILED(link.client->GetStreamLatency(&latency)))
            return FailOnThread("^3WASAPI: GetStreamLatency() failed\n");
        link.report += Str_Format("^5WASAPI stream latency: %ims\n", static_cast<int>(latency / TICKS_PER_MILLISECOND));
    }

    BYTE* frames = nullptr;
    if (FAILED(link.renderer->GetBuffer(link.bufferFrames, &frames)))
        return FailOnThread("^3WASAPI GetBuffer failed\n");
    if (FAILED(link.renderer->ReleaseBuffer(link.bufferFrames, AUDCLNT_BUFFERFLAGS_SILENT)))
        return FailOnThread("^3WASAPI ReleaseBuffer failed\n");
    return SUCCEEDED(link.client->Start()) || FailOnThread("^3WASAPI playback start failed\n");
}

// Tops the buffer up to its full size. With 1056 frames, of which 480 still wait to be played, it
// asks for 576, which at 4 bytes per frame takes 2304 bytes from the ring. When a call fails
// before the copy, this turn is skipped and the next event tries again.
void FeedEngine() {
    UINT32 padding = 0;
    if (FAILED(link.client->GetCurrentPadding(&padding)) || padding >= link.bufferFrames) return;

    const UINT32 count = link.bufferFrames - padding;
    BYTE* frames = nullptr;
    if (FAILED(link.renderer->GetBuffer(count, &frames))) return;
    SoundRing_Read(wasapi.ring, {frames, size_t{count} * wasapi.ring.bytesPerFrame});
    link.renderer->ReleaseBuffer(count, 0);
}

DWORD WINAPI OutputThread(void*) {
    // Declared first so that the library stays loaded until revert has run at the end of the
    // thread.
    const library_t avrt{LoadLibraryA("avrt")};
    const auto raise =
        Sys_FindFunction<decltype(AvSetMmThreadCharacteristicsW)>(avrt.get(), "AvSetMmThreadCharacteristicsW");
    const auto revert =
        Sys_FindFunction<decltype(AvRevertMmThreadCharacteristics)>(avrt.get(), "AvRevertMmThreadCharacteristics");
    const bool canRaise = raise && revert;
    if (avrt && !canRaise) link.report += "^1WASAPI: failed to load avrt.dll\n";

    DWORD taskIndex = 0;
    const HANDLE task = canRaise ? raise(L"Pro Audio", &taskIndex) : nullptr;
    // Without avrt the thread goes on at its ordinary priority; only a refused raise counts as a
    // failure. The flag must be set before the start event, since StartThread reads it right after
    // its wait.
    wasapi.running = canRaise && !task ? FailOnThread("^3WASAPI: thread priority setup failed\n") : StartPlayback();
    SetEvent(link.startEvent.get());

    while (wasapi.running && WaitForSingleObject(link.audioEvent.get(), INFINITE) == WAIT_OBJECT_0) {
        if (!wasapi.running || wasapi.watcher.deviceLost) break;
        FeedEngine();
    }

    link.client->Stop();
    if (task) revert(task);
    wasapi.running = false;
    return 0;
}

bool OpenDevice() {
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                &link.enumerator)))
        return Fail("CoCreateInstance() failed");
    if (FAILED(link.enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &link.device)))
        return Fail("GetDefaultAudioEndpoint() failed");

    LPWSTR id = nullptr;
    // The watcher gets the id before it is registered, so that the first notification already
    // finds it. CoTaskMemFree accepts the null that a failed GetId leaves.
    wasapi.watcher.Watch(SUCCEEDED(link.device->GetId(&id)) ? id : L"");
    CoTaskMemFree(id);
    if (FAILED(link.enumerator->RegisterEndpointNotificationCallback(&wasapi.watcher)))
        return Fail("RegisterEndpointNotificationCallback() failed");

    return SUCCEEDED(link.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &link.client)) ||
           Fail("audio client activation failed");
}

// Leaves a format that the engine takes as it is, and replaces any other by the closest.
bool AgreeOnFormat(WAVEFORMATEXTENSIBLE& wave) {
    WAVEFORMATEX* closest = nullptr;
    // S_FALSE, which comes with a closest match, is a success code too, so only a comparison with
    // S_OK tells that the format was taken unchanged.
    if (link.client->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &wave.Format, &closest) == S_OK) return true;
    if (!closest) return Fail("desired format is not supported");

    // A plain WAVEFORMATEX has no extension behind it, and copying the larger size would read past
    // the engine's allocation.
    std::memcpy(&wave, closest, closest->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof wave : sizeof wave.Format);
    CoTaskMemFree(closest);
    return true;
}

void PrintPeriod() {
    constexpr int TENTHS = 10;
    constexpr REFERENCE_TIME TICKS_PER_TENTH = TICKS_PER_MILLISECOND / TENTHS;
    REFERENCE_TIME period = 0;
    link.client->GetDevicePeriod(&period, nullptr);
    // Rounds to the nearest tenth of a millisecond in whole numbers: a period of 101587 ticks
    // gives 102087 / 1000 = 102, printed as 10.2.
    const auto tenths = static_cast<int>((period + TICKS_PER_TENTH / 2) / TICKS_PER_TENTH);
    Com_Printf("^5WASAPI buffer duration: %i.%i millisecons\n", tenths / TENTHS, tenths % TENTHS);
}

bool OpenStream(outputFormat_t& format) {
    const int wantedRate = format.rate;
    WAVEFORMATEXTENSIBLE wave{SNDDMA_ToWaveFormat(format)};
    if (!AgreeOnFormat(wave)) return false;
    format = SNDDMA_FromWaveFormat(wave);
    if (format.encoding == ENCODING_UNKNOWN) return false;

    DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
    if (format.rate != wantedRate) {
        if (!SNDDMA_IsRecentWindows()) return false;
        Com_DevPrintf("WASAPI resample from %iHz to %iHz\n", wantedRate, format.rate);
        format.rate = wantedRate;
        // The channels and sample type stay as agreed, but the rate goes back to the wanted one.
        // The bytes per second must follow it: 22050 Hz with 4 bytes per frame gives 88200.
        wave.Format.nSamplesPerSec = wantedRate;
        wave.Format.nAvgBytesPerSec = wantedRate * wave.Format.nBlockAlign;
        flags |= AUDCLNT_STREAMFLAGS_RATEADJUST;
    }

    link.developer = Cvar_IsOn(com.developer);
    if (link.developer) PrintPeriod();
    // Shared mode takes a period of zero, and with event callbacks a zero duration leaves the
    // buffer size to the engine, so GetBufferSize can be asked only afterwards.
    if (FAILED(link.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, 0, 0, &wave.Format, nullptr)))
        return Fail("Initialize() failed");

    // Resets itself when a wait takes it and stays signalled until then, so a wake-up sent while
    // the thread is busy is not lost.
    link.audioEvent.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!link.audioEvent) return Fail("CreateEvent( hEvent ) failed");
    if (FAILED(link.client->GetBufferSize(&link.bufferFrames))) return Fail("GetBufferSize() failed");
    Com_DevPrintf("WASAPI buffer frame count: %i\n", static_cast<int>(link.bufferFrames));
    return true;
}

bool OpenRing(const outputFormat_t& format, sound_dma_t& output) {
    const int frameCount = SoundRing_FrameCount(static_cast<int>(link.bufferFrames), format);
    if (frameCount == 0) return Fail("static sound buffer is too small");
    output = SoundRing_Open(wasapi.ring, format, frameCount, "WASAPI");
    return true;
}

bool StartThread() {
    if (FAILED(link.client->SetEventHandle(link.audioEvent.get()))) return Fail("SetEventHandle() failed");
    if (FAILED(link.client->GetService(__uuidof(IAudioRenderClient), &link.renderer)))
        return Fail("GetService() failed");

    link.startEvent.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!link.startEvent) return Fail("CreateEvent( hInited ) failed");
    link.thread.reset(CreateThread(nullptr, THREAD_STACK_BYTES, OutputThread, nullptr, 0, nullptr));
    if (!link.thread) return Fail("CreateThread() failed");

    // Until this wait ends the report belongs to the output thread, which adds nothing to it after
    // signalling.
    WaitForSingleObject(link.startEvent.get(), INFINITE);
    Com_Printf("%s", link.report.c_str());
    return wasapi.running || Fail("mixer thread startup failed");
}

// Also cleans up after a start that failed halfway, so the thread and the enumerator are tested
// first. The thread must have ended before the interfaces and the ring's connection are given up,
// because it uses them without a lock.
void Stop() {
    SoundRing_EndPainting(wasapi.ring);
    if (link.thread) {
        // Cleared before the event is set; otherwise the thread could wake, find it still true and
        // go back to waiting.
        wasapi.running = false;
        SetEvent(link.audioEvent.get());
        WaitForSingleObject(link.thread.get(), INFINITE);
    }
    if (link.enumerator) link.enumerator->UnregisterEndpointNotificationCallback(&wasapi.watcher);

    // The client signals its event for as long as it lives.
    link.renderer.Reset();
    link.client.Reset();
    link = {};
}

bool Start(sound_dma_t& output) {
    outputFormat_t format = SNDDMA_RequestedFormat();
    // The order matters: the stream sets the buffer size from which the ring is measured, and the
    // thread reads the ring from its first event on. The first step that fails skips the rest, and
    // Stop undoes those before it.
    const bool started = OpenDevice() && OpenStream(format) && OpenRing(format, output) && StartThread();
    if (!started) Stop();
    return started;
}

// An unplugged device stays silent until the player comes back to the game.
bool OnActivate() {
    if (!wasapi.running || wasapi.watcher.deviceLost) wasapi.watcher.restartWanted = true;
    return true;
}

bool BeginPainting(sound_dma_t&) {
    SoundRing_BeginPainting(wasapi.ring);
    return true;
}

}  // namespace

const soundBackEnd_t WASAPI_BACK_END = {
    .start = Start,
    .stop = Stop,
    .needsRestart = [] { return wasapi.watcher.restartWanted.load(); },
    .playPosition = [](const sound_dma_t& output) { return output.channels * wasapi.ring.readFrame; },
    .beginPainting = BeginPainting,
    .endPainting = [](sound_dma_t&) { SoundRing_EndPainting(wasapi.ring); },
    .onActivate = OnActivate};
