// Where sounds come from and where they are heard: the listener, and each entity's place and looping sound.
#pragma once

#include <span>

#include "sound/channels.h"

constexpr int FULL_VOLUME = 127;

bool S_IsValidEntity(int entity);

// Any number, as the module gave it.
int S_ListenerEntity();
void S_SetListener(int entity, vector3_t origin, const axis_t& axis);

// How loud a sound at this place is in each of the listener's ears.
channelVolumes_t S_ComputeChannelVolumes(vector3_t origin, int masterVolume);

// A bad entity number is a drop error for the first, and not allowed for the second.
void S_UpdateEntityPosition(int entity, vector3_t origin);
vector3_t S_EntityPosition(int entity);

// A bad entity number is ignored. A sound without samples is a drop error.
void S_AddLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t handle);
void S_AddRealLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t handle);
void S_StopLoopingSound(int entity);
void S_ClearLoopingSounds(bool killAll);

// Makes the loop channels anew. Entities with the same sound share one, since they would play it in step anyway.
void S_MixLoopSounds();
std::span<const loopChannel_t> S_LoopChannels();

// The listener stays.
void S_ResetEntities();
