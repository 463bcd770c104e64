// The sound system on a device that plays only when told to. Linking this replaces the platform's sound device.
#pragma once

#include <string_view>
#include <vector>

#include "sound/sound.h"
#include "support/test_core.h"

// Interleaved.
using samples_t = std::vector<int16_t>;

struct testDevice_t {
    int rate = 22050;
    int channels = 2;
    int bits = 16;  // 32 is float
    int frameCount = 8192;
};

// A WAV file of 16-bit samples, or of 8-bit ones that keep the high bytes.
std::vector<uint8_t> Test_MakeWav(const samples_t& samples, int channels = 1, int rate = 22050, int bits = 16);

// Samples over the whole range, different for every seed.
samples_t Test_Noise(size_t count, uint32_t seed);

// The core and the sound system, with sounds enabled and entity 0 listening at the origin, facing along x.
class TestSound {
public:
    explicit TestSound(const testDevice_t& device = {}, std::string_view commandLine = {});
    ~TestSound();

    void AddFile(std::string_view name, std::span<const uint8_t> bytes) const { core_.AddFile(name, bytes); }
    soundHandle_t Register(const char* name, std::span<const uint8_t> wav) const;

    // Updates the mixer, then lets the device play this many frames, and returns their bytes or their samples.
    std::vector<uint8_t> PlayBytes(int frames) const;
    samples_t Play(int frames) const;

    // Moves the device on without an update.
    void Advance(int frames) const;

    // As when a restart after a change of device has failed.
    void LoseDevice() const;

private:
    TestCore core_;
};
