// The sound output, on SDL, whose thread drains the ring.
#include "platform/sound_device.h"

#include <SDL.h>

#include <bit>

#include "base/print.h"
#include "platform/shared/sound_ring.h"

namespace {

// How often the device asks for more, at least.
constexpr unsigned REQUESTS_PER_SECOND = 40;

// An `id` of 0 means that no device is open; the functions below test it. SDL's audio thread reads
// `ring` while the engine paints into it.
struct {
    SDL_AudioDeviceID id = 0;
    sound_dma_t output;
    soundRing_t ring;
} device;

// Runs on SDL's audio thread, with `size` in bytes, so it touches nothing but the ring.
void FillDeviceBuffer(void*, Uint8* bytes, int size) {
    SoundRing_Read(device.ring, {bytes, static_cast<size_t>(size)});
}

}  // namespace

bool SNDDMA_Init() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Com_Printf("^3SDL: %s\n", SDL_GetError());
        return false;
    }

    const outputFormat_t format = SNDDMA_RequestedFormat();
    // The buffer is a power of two, rounded down so that requests come no less often: 44100 / 40
    // is 1102, which becomes 1024 frames.
    const SDL_AudioSpec wanted{.freq = format.rate,
                               .format = AUDIO_S16SYS,
                               .channels = static_cast<Uint8>(format.channels),
                               .samples = static_cast<Uint16>(std::bit_floor(format.rate / REQUESTS_PER_SECOND)),
                               .callback = FillDeviceBuffer};
    // With no place given for an obtained format, SDL converts where the hardware differs, so
    // `format` holds for the ring as it stands.
    device.id = SDL_OpenAudioDevice(nullptr, SDL_FALSE, &wanted, nullptr, 0);
    if (device.id == 0) {
        Com_Printf("^3SDL: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }

    // SDL opens a device paused, so the ring is ready before the first callback reads it.
    device.output = SoundRing_Open(device.ring, format, SOUND_RING_BYTES / format.BytesPerFrame(), "SDL");
    SDL_PauseAudioDevice(device.id, SDL_FALSE);
    return true;
}

void SNDDMA_Shutdown() {
    Com_DevPrintf("Shutting down sound system\n");
    if (device.id == 0) return;

    SoundRing_EndPainting(device.ring);
    SDL_CloseAudioDevice(device.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.id = 0;
    device.output = {};
}

const sound_dma_t& SNDDMA_Output() {
    return device.output;
}

int SNDDMA_GetPlayPosition() {
    // Counts single samples, not frames: frame 100 in stereo is position 200.
    return device.output.channels * device.ring.readFrame;
}

bool SNDDMA_BeginPainting() {
    if (device.id != 0) SoundRing_BeginPainting(device.ring);
    return device.id != 0;
}

void SNDDMA_EndPainting() {
    SoundRing_EndPainting(device.ring);
}
