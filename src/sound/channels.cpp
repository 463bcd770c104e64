/*
 * Starts single sounds on a fixed set of channels, sets their volumes and frees them when they
 * have ended. A start is checked for repeats, then takes a channel from the stack of free ones or
 * drops an older sound. The new sound is pending at full volume until S_AdvanceChannels gives it a
 * first sample and S_Respatialize works out what the listener hears. A null sound marks a free
 * channel in the shared array. S_ResetChannels has to come before the first start, since it fills
 * the stack.
 */
#include "sound/channels.h"

#include <algorithm>
#include <array>

#include "abi/entity.h"
#include "base/error.h"
#include "base/print.h"
#include "sound/entities.h"
#include "sound/output.h"
#include "sound/raw_stream.h"
#include "sound/state.h"

namespace {

// In frames, although the message speaks of milliseconds.
constexpr int SHORTEST_REPEAT = 20;

// An entity may start one sound again while no more than this many of it are playing.
constexpr int ENTITY_REPEAT_LIMIT = 8;
constexpr int LISTENER_REPEAT_LIMIT = 16;

struct {
    std::array<mixChannel_t, MAX_CHANNELS> channels;
    std::array<mixChannel_t*, MAX_CHANNELS> free;
    size_t freeCount = 0;
} mixing;

// Must not be called for a channel already on the stack, or two sounds would be given the same
// one.
void FreeChannel(mixChannel_t& channel) {
    channel = {};
    mixing.free[mixing.freeCount++] = &channel;
}

bool MayRepeat(sfx_t& sound, int entity) {
    int playing = 0;
    // Stays this high when the entity is not playing the sound, so that neither time test refuses
    // it.
    int youngest = INT_MAX;
    for (const mixChannel_t& channel : mixing.channels) {
        if (channel.sound != &sound || channel.entityNumber != entity) continue;
        ++playing;
        youngest = std::min(youngest, s_mixer.soundTime - channel.startTime);
    }

    // The limit itself is still allowed: with 8 playing a ninth may start, but not a tenth.
    const int limit = entity == S_ListenerEntity() ? LISTENER_REPEAT_LIMIT : ENTITY_REPEAT_LIMIT;
    // A second start at the same sound time is refused without a message. The world's is refused
    // too, but by the next test, which reports it.
    if (youngest == 0 && entity != ENTITY_WORLD) {
        sound.lastUsed = s_mixer.soundTime;
    } else if (youngest < SHORTEST_REPEAT) {
        Com_DevPrintf("^3S_StartSound: Double start (%d ms < 20 ms) for %s\n", youngest, sound.name.c_str());
    } else if (playing > limit) {
        Com_DevPrintf("^3S_StartSound: %s hit the concurrent channels limit (%d)\n", sound.name.c_str(), limit);
    } else {
        return true;
    }
    return false;
}

// A sound that has only just been started is never the one.
mixChannel_t* OldestChannel(const auto& qualifies) {
    mixChannel_t* oldest = nullptr;
    for (mixChannel_t& channel : mixing.channels) {
        if (qualifies(channel) && channel.startTime < (oldest ? oldest->startTime : s_mixer.soundTime))
            oldest = &channel;
    }
    return oldest;
}

mixChannel_t* ChannelToSteal(int entity) {
    const auto expendable = [](const mixChannel_t& channel) {
        return channel.entityNumber != S_ListenerEntity() && channel.entityChannel != SOUND_CHANNEL_ANNOUNCER;
    };
    const auto own = [&](const mixChannel_t& channel) { return channel.entityNumber == entity && expendable(channel); };

    // The entity's own oldest sound goes first, then anyone's. The listener's are never
    // expendable, so for the listener the first search finds nothing.
    if (mixChannel_t* channel = OldestChannel(own)) return channel;
    if (mixChannel_t* channel = OldestChannel(expendable)) return channel;
    // The listener's and the announcer's sounds are given up only when the first channel is the
    // listener's.
    if (mixing.channels.front().entityNumber != S_ListenerEntity()) return nullptr;
    return OldestChannel([](const mixChannel_t&) { return true; });
}

mixChannel_t* TakeChannel(const sfx_t& sound, int entity) {
    if (mixing.freeCount > 0) return mixing.free[--mixing.freeCount];

    mixChannel_t* channel = ChannelToSteal(entity);
    if (channel) {
        // The dropped sound's name has to be read before the caller overwrites the channel, which
        // passes to the new sound without going through the stack.
        Com_DevPrintf("^3S_StartSound: No more channels free for %s, dropping earliest sound: %s\n", sound.name.c_str(),
                      channel->sound->name.c_str());
    } else {
        Com_DevPrintf("^3S_StartSound: No more channels free for %s\n", sound.name.c_str());
    }
    return channel;
}

void S_StartSoundOnEntity(const vector3_t* origin, int entity, int entityChannel, soundHandle_t handle,
                          const char* caller) {
    if (!S_IsPlaying()) return;
    // With an origin the entity's position is not needed, so its number goes unchecked.
    if (!origin && !S_IsValidEntity(entity)) Com_Error(ERROR_DROP, "S_StartSound: bad entitynum %i", entity);

    sfx_t* sound = S_SoundForPlaying(handle, caller);
    if (!sound) return;
    if (s_mixer.show->intValue == SHOW_STARTS) Com_Printf("%i : %s\n", s_mixer.paintedTime, sound->name.c_str());
    if (!MayRepeat(*sound, entity)) return;

    sound->lastUsed = s_mixer.soundTime;
    if (mixChannel_t* channel = TakeChannel(*sound, entity)) {
        *channel = {.sound = sound,
                    .volumes = {FULL_VOLUME, FULL_VOLUME},
                    .startTime = s_mixer.soundTime,
                    .firstSample = START_PENDING,
                    .entityNumber = entity,
                    .entityChannel = entityChannel,
                    .position = origin ? std::optional{*origin} : std::nullopt};
    }
}

channelVolumes_t VolumesOf(const mixChannel_t& channel) {
    if (channel.entityNumber == S_ListenerEntity()) return {FULL_VOLUME, FULL_VOLUME};
    return S_ComputeChannelVolumes(channel.position ? *channel.position : S_EntityPosition(channel.entityNumber),
                                   FULL_VOLUME);
}

}  // namespace

std::span<const mixChannel_t> S_MixChannels() {
    return mixing.channels;
}

void S_StartSound(const vector3_t* origin, int entity, int entityChannel, soundHandle_t handle) {
    S_StartSoundOnEntity(origin, entity, entityChannel, handle, "S_StartSound");
}

void S_StartLocalSound(soundHandle_t handle, int entityChannel) {
    S_StartSoundOnEntity(nullptr, S_ListenerEntity(), entityChannel, handle, "S_StartLocalSound");
}

void S_AdvanceChannels() {
    for (mixChannel_t& channel : mixing.channels) {
        if (!channel.sound) continue;
        // Has to be tested first: START_PENDING plus a length would overflow in the test below.
        if (channel.firstSample == START_PENDING) {
            channel.firstSample = s_mixer.paintedTime;
        } else if (channel.firstSample + channel.sound->length <= s_mixer.soundTime) {
            // A sound of 500 frames that began at 1000 is freed once the sound time is 1500.
            FreeChannel(channel);
        }
    }
}

void S_Respatialize(int entity, vector3_t origin, const axis_t& axis) {
    if (!S_IsPlaying()) return;

    // The volumes below depend on the listener, so it is set first.
    S_SetListener(entity, origin, axis);
    for (mixChannel_t& channel : mixing.channels) {
        if (channel.sound) channel.volumes = VolumesOf(channel);
    }
    S_MixLoopSounds();
}

void S_ResetChannels() {
    S_ResetEntities();
    // Emptied first, as each of the 96 channels is pushed again and the stack has room for no
    // more.
    mixing.freeCount = 0;
    for (mixChannel_t& channel : mixing.channels) FreeChannel(channel);
    Com_DevPrintf("Channel memory manager started\n");

    S_ClearRawStream();
    S_SilenceOutput();
}
