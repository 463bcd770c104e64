// The table through which the front end reaches the mixer. It is empty while there is no sound.
#pragma once

#include "sound/sound.h"

struct soundOps_t {
    void (*shutdown)();
    void (*startSound)(const vector3_t* origin, int entity, int entityChannel, soundHandle_t sound);
    void (*startLocalSound)(soundHandle_t sound, int entityChannel);
    void (*startBackgroundTrack)(const char* intro, const char* loop);
    void (*stopBackgroundTrack)();
    void (*rawSamples)(std::span<const uint8_t> samples, int rate, int width, int channels, float volume);
    void (*stopAllSounds)();
    void (*clearLoopingSounds)(bool killAll);
    void (*addLoopingSound)(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound);
    void (*addRealLoopingSound)(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound);
    void (*stopLoopingSound)(int entity);
    void (*respatialize)(int entity, vector3_t origin, const axis_t& axis);
    void (*updateEntityPosition)(int entity, vector3_t origin);
    void (*update)(int milliseconds);
    void (*disableSounds)();
    void (*beginRegistration)();
    soundHandle_t (*registerSound)(const char* name);
    void (*clearSoundBuffer)();
    void (*soundInfo)();
    void (*soundList)();
};

// Starts the device and the mixer and fills the table; false when there is no device.
bool S_InitMixer(soundOps_t& operations);
