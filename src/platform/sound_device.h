// The sound output: one ring of samples that the mixer writes ahead of the place where the device plays.
#pragma once

#include <cstdint>

struct sound_dma_t {
    int channels = 0;          // 1 or 2
    int samples = 0;           // of all channels; a power of two
    int frameCount = 0;        // 0 while no output runs
    int submission_chunk = 0;  // the frames that are mixed at a time
    int samplebits = 0;        // 8, 16 or 32
    bool floatSamples = false;
    int speed = 0;              // frames per second
    uint8_t* buffer = nullptr;  // to be touched only while painting
    const char* driverName = nullptr;

    int BytesPerSample() const { return samplebits / 8; }

    // Samples of one byte are unsigned.
    uint8_t SilentByte() const { return BytesPerSample() == 1 ? 0x80 : 0; }
};

// Starts the output at the rate that s_khz asks for; false when there is no device.
bool SNDDMA_Init();
void SNDDMA_Shutdown();

// All zeros while no output runs.
const sound_dma_t& SNDDMA_Output();

// In samples, within the ring. It follows a change of device, so the output may be another, or none, afterwards.
int SNDDMA_GetPlayPosition();

// Bracket every write into the ring. False when the ring cannot be had; there is then nothing to end, and
// the output may have stopped.
bool SNDDMA_BeginPainting();
void SNDDMA_EndPainting();
