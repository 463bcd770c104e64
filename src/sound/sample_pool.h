// The memory that registered sounds keep their samples in: a fixed number of equal chunks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Even, so that no frame lies across two chunks.
constexpr int CHUNK_SAMPLES = 1024;

using soundChunk_t = std::array<int16_t, CHUNK_SAMPLES>;

// Sizes the pool by com_soundMegs and the output's rate, with every chunk free. Too little memory is fatal.
void S_InitSampleMemory();
void S_FreeSampleMemory();

size_t S_TotalChunks();
size_t S_FreeChunks();

// There must be a free one. Its contents are undefined.
soundChunk_t* S_TakeChunk();
void S_ReleaseChunk(soundChunk_t* chunk);

void S_PrintSampleMemory();
