// What makes shaders move: periodic functions from tables, and noise.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/shaders/shader.h"

constexpr int WAVE_TABLE_SIZE = 1024;

// One period.
using waveTable_t = std::array<float, WAVE_TABLE_SIZE>;

void R_BuildWaveTables();
void R_BuildNoiseTables();

// By function; the first stays empty.
inline std::array<waveTable_t, WAVE_NOISE> waveTables;

inline const waveTable_t& R_SineTable() {
    return waveTables[WAVE_SIN];
}

// The direction packed in two angle bytes of 256 steps a turn: from +z, and round it.
inline vector3_t R_DirectionFromAngleBytes(uint8_t fromZenith, uint8_t aroundZenith) {
    constexpr uint8_t QUARTER_TURN = 64;
    const auto sine = [](uint8_t angle) { return R_SineTable()[angle * (WAVE_TABLE_SIZE / 256)]; };
    const auto cosine = [sine](uint8_t angle) { return sine(static_cast<uint8_t>(angle + QUARTER_TURN)); };
    return {cosine(aroundZenith) * sine(fromZenith), sine(aroundZenith) * sine(fromZenith), cosine(fromZenith)};
}

// Noise and no function have no table: a drop error that names the batch's shader.
const waveTable_t& TableForFunc(waveFunc_t function);

// The entry that lies this many steps, cut to whole ones, into the endless repetition of the table.
inline float Wave_AtStep(const waveTable_t& table, double steps) {
    constexpr double LIMIT = 0x1p63;
    return table[steps > -LIMIT && steps < LIMIT ? static_cast<int64_t>(steps) & (WAVE_TABLE_SIZE - 1) : 0];
}

// The wave at the batch's shader time, and so many periods on.
float RB_EvalWave(const waveParms_t& wave, float extraPhase = 0);

// Smooth noise from -1 to 1.
float R_NoiseAt(float x, float y, float z, double t);
