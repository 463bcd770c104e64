// What is playing: the channels of single sounds, and those that the entities' looping sounds are merged into.
#pragma once

#include <climits>
#include <optional>
#include <span>

#include "sound/registry.h"

constexpr int MAX_CHANNELS = 96;

// The first sample of a channel that no update has seen yet.
constexpr int START_PENDING = INT_MAX;

// 0 to 255 each.
struct channelVolumes_t {
    int left = 0;
    int right = 0;

    bool IsAudible() const { return left != 0 || right != 0; }
};

struct mixChannel_t {
    sfx_t* sound = nullptr;  // null when free
    channelVolumes_t volumes;
    int startTime = 0;    // the sound time at which it was taken
    int firstSample = 0;  // the sound time of its first frame
    int entityNumber = 0;
    int entityChannel = 0;
    std::optional<vector3_t> position;  // in place of the entity's
};

struct loopChannel_t {
    const sfx_t* sound = nullptr;
    channelVolumes_t volumes;
    float dopplerFactor = 1;  // frames of the sound to one of the output; never below 1
};

std::span<const mixChannel_t> S_MixChannels();

void S_StartSound(const vector3_t* origin, int entity, int entityChannel, soundHandle_t handle);
void S_StartLocalSound(soundHandle_t handle, int entityChannel);

// Lets new sounds begin at the painted time, and frees the channels of those that the device has played to the end.
void S_AdvanceChannels();

void S_Respatialize(int entity, vector3_t origin, const axis_t& axis);

// Frees every channel and forgets the entities, the raw samples and what was mixed ahead.
void S_ResetChannels();
