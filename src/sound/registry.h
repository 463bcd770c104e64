// The registered sounds. Their samples are held at the output's rate, and make room for others when least used.
#pragma once

#include <string>
#include <vector>

#include "sound/sample_pool.h"
#include "sound/sound.h"

// The record stays where it is until the mixer shuts down.
struct sfx_t {
    std::string name;
    std::vector<soundChunk_t*> chunks;  // interleaved samples; none while paged out
    int length = 0;                     // in frames
    int channelCount = 0;
    int lastUsed = 0;        // a sound time
    bool resident = false;   // loading was tried, and nothing has been evicted since
    bool isDefault = false;  // loading has failed once, so it answers with handle 0
};

// Enables sounds. The first call after a start makes the pool and registers the default sound.
void S_BeginRegistration();

// Forgets every sound.
void S_ClearRegistry();

// 0 when the sound cannot be had. Too many names are a drop error.
soundHandle_t S_RegisterSound(const char* name);

// The sound, loaded again if it was paged out. Null, with a message in the caller's name, for a bad handle.
sfx_t* S_SoundForPlaying(soundHandle_t handle, const char* caller);

// For when the sound time starts again from 0.
void S_ForgetSoundUse();

void S_SoundList();
