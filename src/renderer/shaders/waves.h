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

const waveTable_t& R_SineTable();

// The direction packed in two angle bytes of 256 steps a turn: from +z, and round it.
vector3_t R_DirectionFromAngleBytes(uint8_t fromZenith, uint8_t aroundZenith);

// Noise and no function have no table: a drop error that names the batch's shader.
const waveTable_t& TableForFunc(waveFunc_t function);

// The entry that lies this many steps, cut to whole ones, into the endless repetition of the table.
inline float Wave_AtStep(const waveTable_t& table, double steps) {
    constexpr double LIMIT = 0x1p63;
    return table[steps > -LIMIT && steps < LIMIT ? static_cast<int64_t>(steps) & (WAVE_TABLE_SIZE - 1) : 0];
}

// The wave at the batch's shader time.
float RB_EvalWave(const waveParms_t& wave);

// Smooth noise from -1 to 1.
float R_NoiseAt(float x, float y, float z, double t);
