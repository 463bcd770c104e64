// What all parts of the mixer read: its variables and its clock.
#pragma once

#include <cstdint>

#include "common/cvar.h"
#include "platform/sound_device.h"

// A frame being mixed: 16-bit samples with 8 more bits below them, and room above for the sum.
struct paintFrame_t {
    int32_t left;
    int32_t right;
};

constexpr int PAINT_FRACTION_BITS = 8;

// Beyond this the clock starts again, so that a time plus the length of a sound cannot overflow.
constexpr int MAX_SOUND_TIME = 1 << 30;

// The values of s_show.
enum soundShow_t { SHOW_STARTS = 1, SHOW_CHANNELS = 2 };

struct mixerState_t {
    bool disabled = true;  // from the start, and from S_DisableSounds, until S_BeginRegistration

    // In frames of the output: how far the device has played, and the first frame that is not yet mixed.
    int soundTime = 0;
    int paintedTime = 0;

    cvar_t* volume = nullptr;
    cvar_t* musicVolume = nullptr;
    cvar_t* doppler = nullptr;
    cvar_t* muteWhenUnfocused = nullptr;
    cvar_t* muteWhenMinimized = nullptr;
    cvar_t* mixAhead = nullptr;
    cvar_t* mixOffset = nullptr;
    cvar_t* show = nullptr;
    cvar_t* testSound = nullptr;
};

inline mixerState_t s_mixer;

// The device can go away under a running mixer.
inline bool S_HasDevice() {
    return SNDDMA_Output().frameCount > 0;
}

inline bool S_IsPlaying() {
    return !s_mixer.disabled && S_HasDevice();
}
