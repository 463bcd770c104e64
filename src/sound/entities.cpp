/*
 * Keeps a record of place and looping sound for each entity number, and the one listener they are
 * heard by, in the shared `world`. The add calls mark an entity's record with a sound.
 * S_MixLoopSounds then folds the marked records into loop channels, with volumes worked out from
 * the listener last set, so a listener set afterwards counts from the next mix. S_LoopChannels
 * hands the result to the painter until it is made anew, cleared or reset.
 */
#include "sound/entities.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "abi/entity.h"
#include "base/error.h"
#include "base/scalar.h"
#include "sound/state.h"

namespace {

constexpr int MAX_VOLUME = 255;
constexpr int REAL_LOOP_VOLUME = 90;
constexpr float FULL_VOLUME_DISTANCE = 80;
// Beyond 80 units a sound loses 0.0008 of its volume per unit, so it is silent from 80 + 1 /
// 0.0008 = 1330 units on.
constexpr float FADE_PER_UNIT = 0.0008f;
constexpr float DOPPLER_SCALE = 0.01f;
constexpr float MAX_DOPPLER_FACTOR = 50;

struct soundEntity_t {
    vector3_t position{};
    sfx_t* loopSound = nullptr;  // null while it has none
    bool fullVolume = false;     // added for one frame, not until stopped
    float dopplerFactor = 1;
};

struct {
    int listener = 0;
    vector3_t listenerOrigin{};
    axis_t listenerAxis{};
    std::array<soundEntity_t, MAX_GAME_ENTITIES> entities;
    std::array<loopChannel_t, MAX_CHANNELS> loops;
    size_t loopCount = 0;
} world;

// Whatever numbers a module makes up, NaN included.
int ToVolume(float volume) {
    return std::clamp(Math_FloatToInt(volume), 0, MAX_VOLUME);
}

// Measures from the listener entity's recorded position, not from `listenerOrigin`. An offset of
// 100 with a velocity of 1000 straight away gives 1100² * 0.01 / 100² = 1.21; at 900 it is just 1,
// which means no effect. A zero offset divides to infinity and is capped at 50.
float DopplerFactor(vector3_t origin, vector3_t velocity) {
    if (!Cvar_IsOn(s_mixer.doppler) || Vec3_LengthSquared(velocity) <= 0 || !S_IsValidEntity(world.listener)) return 1;

    const vector3_t offset = origin - world.entities[world.listener].position;
    const float factor = Vec3_LengthSquared(offset + velocity) * DOPPLER_SCALE / Vec3_LengthSquared(offset);
    return factor > 1 ? std::min(factor, MAX_DOPPLER_FACTOR) : 1;
}

soundEntity_t* StartLoop(int entity, vector3_t origin, soundHandle_t handle, const char* caller) {
    sfx_t* sound = S_IsPlaying() && S_IsValidEntity(entity) ? S_SoundForPlaying(handle, caller) : nullptr;
    if (!sound) return nullptr;
    if (sound->length == 0) Com_Error(ERROR_DROP, "%s has length 0", sound->name.c_str());

    // The whole record is replaced, so `fullVolume` and `dopplerFactor` fall back to false and 1
    // until the caller sets them. When null is returned, the old record stays as it was.
    world.entities[entity] = {.position = origin, .loopSound = sound};
    return &world.entities[entity];
}

void AddLoopVolumes(channelVolumes_t& sum, const soundEntity_t& entity) {
    const auto volumes = S_ComputeChannelVolumes(entity.position, entity.fullVolume ? FULL_VOLUME : REAL_LOOP_VOLUME);
    // The cap holds after each addition: 200 + 100 becomes 255.
    sum = {std::min(sum.left + volumes.left, MAX_VOLUME), std::min(sum.right + volumes.right, MAX_VOLUME)};
}

}  // namespace

bool S_IsValidEntity(int entity) {
    return entity >= 0 && entity < MAX_GAME_ENTITIES;
}

int S_ListenerEntity() {
    return world.listener;
}

void S_SetListener(int entity, vector3_t origin, const axis_t& axis) {
    // The number is stored unchecked, so it must pass S_IsValidEntity before it is used as an
    // index, as in DopplerFactor.
    world.listener = entity;
    world.listenerOrigin = origin;
    world.listenerAxis = axis;
}

channelVolumes_t S_ComputeChannelVolumes(vector3_t origin, int masterVolume) {
    vector3_t direction = origin - world.listenerOrigin;
    const float distance = Vec3_Normalize(direction);
    // At 705 units this is 1 - 625 * 0.0008 = 0.5. Past 1330 it turns negative, and ToVolume makes
    // that 0.
    const float attenuation = 1 - std::max(distance - FULL_VOLUME_DISTANCE, 0.0f) * FADE_PER_UNIT;
    const auto volume = [&](float share) { return ToVolume(attenuation * share * static_cast<float>(masterVolume)); };
    if (SNDDMA_Output().channels == 1) return {volume(1), volume(1)};

    // Positive y is the listener's left. A sound straight ahead has leftness 0 and gives half to
    // each side; one fully to the left gives 1 and 0.
    const float leftness = Vec3_RotateByAxis(direction, world.listenerAxis).y;
    return {volume(std::max(0.0f, 0.5f * (1 + leftness))), volume(std::max(0.0f, 0.5f * (1 - leftness)))};
}

void S_UpdateEntityPosition(int entity, vector3_t origin) {
    if (!S_IsValidEntity(entity)) Com_Error(ERROR_DROP, "S_UpdateEntityPosition: bad entitynum %i", entity);
    world.entities[entity].position = origin;
}

vector3_t S_EntityPosition(int entity) {
    return world.entities[entity].position;
}

void S_AddLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t handle) {
    if (soundEntity_t* record = StartLoop(entity, origin, handle, "S_AddLoopingSound")) {
        record->fullVolume = true;
        record->dopplerFactor = DopplerFactor(origin, velocity);
    }
}

void S_AddRealLoopingSound(int entity, vector3_t origin, vector3_t, soundHandle_t handle) {
    StartLoop(entity, origin, handle, "S_AddRealLoopingSound");
}

void S_StopLoopingSound(int entity) {
    if (S_IsValidEntity(entity)) world.entities[entity].loopSound = nullptr;
}

void S_ClearLoopingSounds(bool killAll) {
    for (soundEntity_t& entity : world.entities) {
        // Without `killAll`, loops from S_AddRealLoopingSound outlive the frame and the others
        // must be added again.
        if (entity.loopSound && (killAll || entity.fullVolume || entity.loopSound->length == 0))
            entity.loopSound = nullptr;
    }
    world.loopCount = 0;
}

void S_MixLoopSounds() {
    // Entities already counted in an earlier channel. Say 3, 7 and 9 share a sound and 7 alone has
    // a Doppler factor: 3 takes in 9, and 7 gets its own channel without counting 9 twice.
    std::bitset<MAX_GAME_ENTITIES> merged;
    world.loopCount = 0;
    for (size_t first = 0; first < world.entities.size() && world.loopCount < world.loops.size(); ++first) {
        const soundEntity_t& entity = world.entities[first];
        if (!entity.loopSound || merged[first]) continue;

        loopChannel_t loop{.sound = entity.loopSound, .dopplerFactor = entity.dopplerFactor};
        entity.loopSound->lastUsed = s_mixer.soundTime;
        AddLoopVolumes(loop.volumes, entity);
        for (size_t other = first + 1; other < world.entities.size(); ++other) {
            const soundEntity_t& candidate = world.entities[other];
            if (candidate.loopSound != entity.loopSound || candidate.dopplerFactor != 1 || merged[other]) continue;
            merged[other] = true;
            AddLoopVolumes(loop.volumes, candidate);
        }
        // A silent loop takes up no channel, though its sound has still been stamped as used.
        if (loop.volumes.IsAudible()) world.loops[world.loopCount++] = loop;
    }
}

std::span<const loopChannel_t> S_LoopChannels() {
    return std::span{world.loops}.first(world.loopCount);
}

void S_ResetEntities() {
    world.entities.fill({});
    world.loopCount = 0;
}
