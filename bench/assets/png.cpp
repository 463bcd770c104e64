#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <random>

#include "renderer/images/readers.h"

namespace {

constexpr int SIDE = 1024;

// Smooth shapes under a little grain, with the filters that libpng finds best for them.
std::vector<uint8_t> MakeFile(int64_t channels) {
    std::mt19937 random;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const double shade = 120 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0) + random() % 4;
            for (int i = 0; i < channels; ++i) pixels.push_back(static_cast<uint8_t>(shade * (1 - 0.2 * i)));
        }
    }

    png_image image = {.version = PNG_IMAGE_VERSION, .width = SIDE, .height = SIDE};
    image.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 2 * pixels.size();
    std::vector<uint8_t> file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr);
    file.resize(size);
    return file;
}

std::vector<uint8_t> Libpng(const std::vector<uint8_t>& file) {
    png_image image = {.version = PNG_IMAGE_VERSION};
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    return pixels;
}

void DecodePNG(benchmark::State& state) {
    const std::vector<uint8_t> file = MakeFile(state.range(0));
    if (R_DecodePNG("texture", file).pixels != Libpng(file)) state.SkipWithError("the two decoders differ");
    for (auto _ : state) benchmark::DoNotOptimize(R_DecodePNG("texture", file));
}
BENCHMARK(DecodePNG)->Arg(3)->Arg(4);

void DecodeWithLibpng(benchmark::State& state) {
    const std::vector<uint8_t> file = MakeFile(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Libpng(file));
}
BENCHMARK(DecodeWithLibpng)->Arg(3)->Arg(4);

}  // namespace
