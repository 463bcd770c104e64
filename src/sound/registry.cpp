/*
 * Gives each sound name a handle, which is its index in the deque, and keeps the samples in chunks
 * borrowed from the sample pool. Registering or playing a sound loads it if needed: the file is
 * decoded, the least recently used sounds give their chunks back until there is room, and the
 * samples are resampled to the output's rate. PrepareRegistry has to run before any other name is
 * added, since it sets up the pool and puts the default sound at handle 0.
 */
#include "sound/registry.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "sound/codec.h"
#include "sound/state.h"

namespace {

constexpr size_t MAX_SOUNDS = 4096;
constexpr const char* DEFAULT_SOUND = "sound/feedback/hit.wav";

struct {
    // A deque, because adding at its end leaves the existing records in place, so references and
    // sfx_t pointers handed out earlier stay good.
    std::deque<sfx_t> sounds;                                // by handle
    std::unordered_map<std::string, soundHandle_t> handles;  // by name in lower case
} registry;

soundHandle_t S_FindName(const char* name) {
    std::string key = Str_Lowered(name);
    if (const auto found = registry.handles.find(key); found != registry.handles.end()) return found->second;
    // Only the modules register sounds: one that asks for too many is stopped, and the engine goes on.
    if (registry.sounds.size() == MAX_SOUNDS) Com_Error(ERROR_DROP, "S_FindName: out of sfx_t");

    // The index that the push below will fill, so it must be taken first.
    const auto handle = static_cast<soundHandle_t>(registry.sounds.size());
    registry.sounds.push_back({.name = name});
    registry.handles.emplace(std::move(key), handle);
    return handle;
}

// The default sound goes last.
void S_FreeOldestSound() {
    sfx_t* oldest = nullptr;
    // Starts behind handle 0, the default sound. Sounds without chunks are passed over, as
    // evicting them would free nothing.
    for (auto sound = registry.sounds.begin() + 1; sound != registry.sounds.end(); ++sound) {
        if (!sound->chunks.empty() && (!oldest || sound->lastUsed < oldest->lastUsed)) oldest = &*sound;
    }
    if (!oldest) oldest = &registry.sounds.front();

    Com_DevPrintf("S_FreeOldestSound: freeing sound %s\n", oldest->name.c_str());
    // Released back to front because the pool hands out the chunk released last: after C, B, A the
    // next sound takes A, B, C in order.
    std::for_each(oldest->chunks.rbegin(), oldest->chunks.rend(), S_ReleaseChunk);
    oldest->chunks.clear();
    // Makes S_SoundForPlaying load the sound again when it is next wanted.
    oldest->resident = false;
}

// Takes the nearest earlier frame. The step has only 8 bits of fraction, which gives the sounds their known pitch.
void Resample(sfx_t& sound, const soundData_t& data, float step) {
    constexpr int STEP_UNIT = 256;
    const int channels = sound.channelCount;
    // The source frames per output frame in units of 1/(channels * 256). For stereo at a step of 2
    // it is 1024, and output frame 3 reads source frame 3 * 1024 / 512 = 6.
    const int64_t increment = Math_FloatToInt(static_cast<float>(channels * STEP_UNIT) * step);

    size_t written = 0;
    for (int frame = 0; frame < sound.length; ++frame) {
        // Rounding of the length or the step can point past the end, so the last source frame is
        // repeated there.
        const int64_t source = std::min<int64_t>(frame * increment / (channels * STEP_UNIT), data.frames - 1);
        // Tested only at the start of a frame, which is why the channel count must divide
        // CHUNK_SAMPLES. The caller has already made sure that enough chunks are free.
        if (written % CHUNK_SAMPLES == 0) sound.chunks.push_back(S_TakeChunk());
        for (int channel = 0; channel < channels; ++channel, ++written) {
            (*sound.chunks.back())[written % CHUNK_SAMPLES] =
                S_SampleAt(data.samples.Bytes(), data.format.width, source * channels + channel);
        }
    }
}

bool S_LoadSoundSamples(sfx_t& sound) {
    const char* name = sound.name.c_str();
    const auto data = S_HasDevice() ? S_LoadSoundData(name) : std::nullopt;
    if (!data) return false;
    if (data->format.width == 1) Com_DevPrintf("^3WARNING: %s is a 8 bit audio file\n", name);
    if (data->format.rate != NATIVE_SOUND_RATE) Com_DevPrintf("^3WARNING: %s is not a 22kHz audio file\n", name);

    const float step = static_cast<float>(data->format.rate) / static_cast<float>(SNDDMA_Output().speed);
    // 11025 frames at 22050 Hz for a 44100 Hz output have a step of 0.5 and a length of 22050,
    // which in mono takes 22 chunks of 1024 samples.
    const int length = Math_FloatToInt(static_cast<float>(data->frames) / step);
    const size_t chunks =
        Math_RoundUp(uint64_t{static_cast<uint32_t>(length)} * data->format.channels, CHUNK_SAMPLES) / CHUNK_SAMPLES;
    // Must come before the eviction loop: a sound that needs more chunks than the pool has would
    // keep it running for ever.
    if (length < 0 || length > MAX_SOUND_TIME / 2 || chunks > S_TotalChunks()) {
        Com_Printf("^3WARNING: %s is too long for the sound memory (com_soundMegs)\n", name);
        return false;
    }

    while (S_FreeChunks() < chunks) S_FreeOldestSound();
    // One past the present, so that a sound just loaded ranks as newer than one stamped with the
    // current time.
    sound.lastUsed = s_mixer.soundTime + 1;
    sound.length = length;
    sound.channelCount = data->format.channels;
    Resample(sound, *data, step);
    return true;
}

// A failed load also counts as resident, so that playing the sound does not go back to the file
// each time.
void Load(sfx_t& sound) {
    if (!S_LoadSoundSamples(sound)) {
        Com_DevPrintf("^3WARNING: couldn't load sound: %s\n", sound.name.c_str());
        sound.isDefault = true;
    }
    sound.resident = true;
}

bool IsValidName(const char* name) {
    if (std::strlen(name) >= MAX_GAME_PATH) {
        Com_Printf("Sound name exceeds MAX_QPATH\n");
    } else if (name[0] == '\0') {
        Com_Printf("^3WARNING: Sound name is empty\n");
    } else if (name[0] == '*') {
        Com_Printf("^3WARNING: Tried to load player sound directly: %s\n", name);
    } else {
        return true;
    }
    return false;
}

// Whoever registers first, handle 0 must be the default sound.
void PrepareRegistry() {
    // With sounds registered the pool must not be set up again, as that would mark the chunks they
    // hold as free.
    if (!registry.sounds.empty()) return;
    S_InitSampleMemory();
    Load(registry.sounds[S_FindName(DEFAULT_SOUND)]);
}

}  // namespace

void S_BeginRegistration() {
    s_mixer.disabled = false;
    PrepareRegistry();
}

// The chunks are not released one by one. The next PrepareRegistry finds no sounds and has
// S_InitSampleMemory make every chunk free again.
void S_ClearRegistry() {
    registry.sounds.clear();
    registry.handles.clear();
}

soundHandle_t S_RegisterSound(const char* name) {
    if (!IsValidName(name)) return 0;
    PrepareRegistry();

    const soundHandle_t handle = S_FindName(name);
    sfx_t& sound = registry.sounds[handle];
    // Asks for chunks and not for `resident`, so registering a sound again retries a load that
    // failed before.
    if (sound.chunks.empty()) Load(sound);
    if (!sound.isDefault) return handle;

    Com_DevPrintf("^3WARNING: could not find %s - using default\n", sound.name.c_str());
    return 0;
}

sfx_t* S_SoundForPlaying(soundHandle_t handle, const char* caller) {
    // The cast turns a negative handle into a huge number, so one comparison catches both ends.
    if (static_cast<size_t>(handle) >= registry.sounds.size()) {
        Com_Printf("^3%s: handle %i out of range\n", caller, handle);
        return nullptr;
    }

    sfx_t& sound = registry.sounds[handle];
    if (!sound.resident) Load(sound);
    return &sound;
}

void S_ForgetSoundUse() {
    // Stamps from the old clock would look newer than all later use: 1000000 would outrank a sound
    // played at 500 after the restart.
    for (sfx_t& sound : registry.sounds) sound.lastUsed = 0;
}

void S_SoundList() {
    long long total = 0;
    for (const sfx_t& sound : registry.sounds) {
        Com_Printf("%6i[%s] : %s[%s]\n", sound.length, "16bit", sound.name.c_str(),
                   sound.resident ? "resident " : "paged out");
        total += sound.length;
    }
    Com_Printf("Total resident: %lli\n", total);
    S_PrintSampleMemory();
}
