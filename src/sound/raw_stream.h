// The queue of streamed sound, a film's or the music's, at the output's rate.
#pragma once

#include <span>

#include "sound/codec.h"
#include "sound/state.h"

constexpr int RAW_RING_FRAMES = 16384;

// Queues behind what is there, or at the sound time when that has all been played. An unknown format is ignored.
void S_RawSamples(std::span<const uint8_t> samples, const soundFormat_t& format, float volume);

// The same for the client, while sounds are enabled.
void S_RawSamplesChecked(std::span<const uint8_t> samples, int rate, int width, int channels, float volume);

// How many more frames fit. A queue that has run dry is moved up to the sound time.
int S_RawRoom();

// Both drop what is queued; only the second means to go on at once.
void S_ClearRawStream();
void S_RestartRawStream();

// Adds what is queued for the frames from `start`.
void S_PaintRawStream(std::span<paintFrame_t> block, int start);
