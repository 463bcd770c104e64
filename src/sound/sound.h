// The sound system's front end. While sound is off, failed or shut down, every call is harmless and gives 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/vector.h"

// 0 is the default sound, and also the answer of a failed registration.
using soundHandle_t = int32_t;

// The entity channels that the engine knows; the others are the modules' own affair.
constexpr int SOUND_CHANNEL_LOCAL = 6;
constexpr int SOUND_CHANNEL_ANNOUNCER = 7;  // the last to give way to another sound

// The client's video capture, filled by engine/.
struct soundHooks_t {
    bool (*videoRecording)() = [] { return false; };
    void (*writeAudioFrame)(std::span<const uint8_t> samples) = [](std::span<const uint8_t>) {};
};

extern soundHooks_t snd_hooks;

// Opens the device and adds the commands. Nothing sounds before S_Front_BeginRegistration.
void S_Init();
void S_Shutdown();

// Enable sounds, and stop and disable them.
void S_Front_BeginRegistration();
void S_Front_DisableSounds();

// The handle stays good until S_Shutdown.
soundHandle_t S_Front_RegisterSound(const char* name, bool compressed);

// Without an origin the sound follows the entity, and a bad entity number is a drop error.
void S_Front_StartSound(const vector3_t* origin, int entity, int entityChannel, soundHandle_t sound);
void S_Front_StartLocalSound(soundHandle_t sound, int entityChannel);

// A looping sound must be added again after each clear; a real one stays until it is stopped or all are killed.
void S_Front_ClearLoopingSounds(bool killAll);
void S_Front_AddLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound);
void S_Front_AddRealLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound);
void S_Front_StopLoopingSound(int entity);

// A bad entity number is a drop error.
void S_Front_UpdateEntityPosition(int entity, vector3_t origin);

// Places the listener and works out every volume from there.
void S_Front_Respatialize(int entity, vector3_t origin, const axis_t& axis, bool inWater);

// Plays the intro, then the loop for ever. Without a loop the intro repeats; without an intro the music stops.
void S_Front_StartBackgroundTrack(const char* intro, const char* loop);
void S_Front_StopBackgroundTrack();

// Queues interleaved samples, unsigned of `width` 1 or signed of `width` 2 bytes, behind those queued before.
void S_Front_RawSamples(std::span<const uint8_t> samples, int rate, int width, int channels, float volume);

// Drops what is queued, so that the next raw samples are heard at once.
void S_Front_RestartRawStream();

// Mixes ahead of the device. Call it once a frame, with the frame's real time.
void S_Front_Update(int milliseconds);

// Both silence every channel; the first also ends the music.
void S_Front_StopAllSounds();
void S_Front_ClearSoundBuffer();

// The format of what the mixer writes, while an output runs. Samples of 32 bits are floats.
struct soundOutput_t {
    int rate = 0;
    int channels = 0;
    int bits = 0;
};
std::optional<soundOutput_t> S_Front_Output();

void S_Front_SoundInfo();
void S_Front_SoundList();
