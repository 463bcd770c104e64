#include "renderer/shaders/waves.h"

#include "base/error.h"
#include "base/random.h"
#include "base/scalar.h"
#include "renderer/backend/batch.h"

namespace {

constexpr uint32_t NOISE_SIZE = 256;

struct {
    std::array<float, NOISE_SIZE> values;
    std::array<uint8_t, NOISE_SIZE> permutation;
} noise;

// A coordinate as the lattice point below it and its share of the way to the next.
struct latticePlace_t {
    uint32_t cell;
    float fraction;
};

latticePlace_t PlaceOf(double coordinate) {
    const double cell = std::floor(coordinate);
    return {static_cast<uint32_t>(Math_FloatToInt(cell)), static_cast<float>(coordinate - cell)};
}

// Blends along the first axis what the remaining axes give for its two lattice points.
float BlendNoise(std::span<const latticePlace_t> places, uint8_t hash) {
    if (places.empty()) return noise.values[hash];

    const auto [cell, fraction] = places[0];
    const float below = BlendNoise(places.subspan(1), noise.permutation[(hash + cell) % NOISE_SIZE]);
    const float above = BlendNoise(places.subspan(1), noise.permutation[(hash + cell + 1) % NOISE_SIZE]);
    return below * (1 - fraction) + above * fraction;
}

float Triangle(float turn) {
    if (turn < 0.25f) return 4 * turn;
    return turn < 0.75f ? 2 - 4 * turn : 4 * turn - 4;
}

}  // namespace

void R_BuildWaveTables() {
    for (int i = 0; i < WAVE_TABLE_SIZE; ++i) {
        const float turn = static_cast<float>(i) / WAVE_TABLE_SIZE;

        // The sine's last entry closes its period, one step early. Stored normals are decoded with that in them.
        waveTables[WAVE_SIN][i] = Math_Sin(Math_DegreesToRadians(static_cast<float>(i) * 360 / (WAVE_TABLE_SIZE - 1)));
        waveTables[WAVE_SQUARE][i] = turn < 0.5f ? 1 : -1;
        waveTables[WAVE_TRIANGLE][i] = Triangle(turn);
        waveTables[WAVE_SAWTOOTH][i] = turn;
        waveTables[WAVE_INVERSE_SAWTOOTH][i] = 1 - turn;
    }
}

void R_BuildNoiseTables() {
    for (uint32_t i = 0; i < NOISE_SIZE; ++i) {
        noise.values[i] = Rand_SharedSignedFloat();
        noise.permutation[i] = static_cast<uint8_t>(Rand_SharedFloat() * (NOISE_SIZE - 1));
    }
}

const waveTable_t& TableForFunc(waveFunc_t function) {
    if (function == WAVE_NONE || function >= WAVE_NOISE)
        Com_Error(ERROR_DROP, "TableForFunc called with invalid function '%d' in shader '%s'", function,
                  tess.shader->name);
    return waveTables[function];
}

float RB_EvalWave(const waveParms_t& wave, float extraPhase) {
    const double periods = extraPhase + wave.phase + tess.shaderTime * wave.frequency;
    return Wave_AtStep(TableForFunc(wave.function), periods * WAVE_TABLE_SIZE) * wave.amplitude + wave.base;
}

float R_NoiseAt(float x, float y, float z, double t) {
    return BlendNoise(std::array{PlaceOf(t), PlaceOf(z), PlaceOf(y), PlaceOf(x)}, 0);
}
