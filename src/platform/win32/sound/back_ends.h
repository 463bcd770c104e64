// The two ways to a sound device on Windows.
#pragma once

#include <windows.h>

#include <mmreg.h>

#include "platform/shared/sound_ring.h"

// Starting fills `output`, or prints its failure and leaves nothing behind.
struct soundBackEnd_t {
    bool (*start)(sound_dma_t& output);
    void (*stop)();
    bool (*needsRestart)();
    int (*playPosition)(const sound_dma_t& output);
    bool (*beginPainting)(sound_dma_t& output);  // clears `output` when it fails for good
    void (*endPainting)(sound_dma_t& output);
    bool (*onActivate)();  // false when the output is lost
};

extern const soundBackEnd_t WASAPI_BACK_END;
extern const soundBackEnd_t DIRECT_SOUND_BACK_END;

// Whether this is Windows 10 or later.
bool SNDDMA_IsRecentWindows();

WAVEFORMATEX SNDDMA_ToWaveFormat(const outputFormat_t& format);

// What the mixer makes of a device's format. One that it cannot write is printed and has ENCODING_UNKNOWN.
outputFormat_t SNDDMA_FromWaveFormat(const WAVEFORMATEXTENSIBLE& wave);

// The game window has gained or lost the focus, or is a new one.
void SNDDMA_OnActivate();
