/*
 * Times the engine's PNG decoder beside libpng, libspng and stb_image on a generated picture of
 * 1024 x 1024, with three channels and with four. The decoders share one signature, from file
 * bytes to a new vector of RGBA pixels, so one function can make the file, compare the pixels and
 * run the timing loop for each. The cost of making that vector is part of every time.
 */
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stb_image.h>

#include <cmath>
#include <memory>
#include <random>

#include "renderer/images/readers.h"

namespace {

constexpr int SIDE = 1024;

// Smooth shapes under a little grain, with the filters that libpng finds best for them.
std::vector<uint8_t> MakeFile(int64_t channels) {
    // The default seed gives the same picture in every run. One number is drawn per pixel,
    // whatever the channels, so both files have the same shades.
    std::mt19937 random;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            // Stays between 20 and 223, so the cast to a byte cannot overflow.
            const double shade = 120 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0) + random() % 4;
            for (int i = 0; i < channels; ++i) pixels.push_back(static_cast<uint8_t>(shade * (1 - 0.2 * i)));
        }
    }

    png_image image = {.version = PNG_IMAGE_VERSION, .width = SIDE, .height = SIDE};
    image.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 2 * pixels.size();
    std::vector<uint8_t> file(size);
    // `size` goes in as the room in the buffer and comes back as the length of the file.
    png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr);
    file.resize(size);
    return file;
}

// Each peer decodes to 8-bit RGBA, as the engine does; an empty result is a failure.
std::vector<uint8_t> Libpng(const std::vector<uint8_t>& file) {
    png_image image = {.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    // Has to be set between the two calls: libpng converts to it, and PNG_IMAGE_SIZE depends on
    // it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

std::vector<uint8_t> Libspng(const std::vector<uint8_t>& file) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context{spng_ctx_new(0), spng_ctx_free};
    size_t size = 0;
    if (spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0)
        return {};
    std::vector<uint8_t> pixels(size);
    if (spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0) return {};
    return pixels;
}

std::vector<uint8_t> StbImage(const std::vector<uint8_t>& file) {
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> decoded{
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, STBI_rgb_alpha),
        stbi_image_free};
    if (!decoded) return {};
    // The copy into a vector counts in this decoder's time.
    return {decoded.get(), decoded.get() + size_t{4} * width * height};
}

using decoder_t = std::vector<uint8_t> (*)(const std::vector<uint8_t>&);

// Every decoder must give the engine's pixels, byte for byte, before its time counts.
void Decode(benchmark::State& state, decoder_t decode) {
    const std::vector<uint8_t> file = MakeFile(state.range(0));
    const std::vector<uint8_t> ours = R_DecodePNG("texture", file).pixels;
    // Checking the engine's size first keeps two empty results from passing as equal. An error set
    // here also keeps the loop below from running.
    if (ours.size() != size_t{4} * SIDE * SIDE || decode(file) != ours) state.SkipWithError("the decoders differ");
    for (auto _ : state) benchmark::DoNotOptimize(decode(file));
}

void DecodePNG(benchmark::State& state) {
    Decode(state, [](const std::vector<uint8_t>& file) { return R_DecodePNG("texture", file).pixels; });
}
BENCHMARK(DecodePNG)->Arg(3)->Arg(4);

void DecodeWithLibpng(benchmark::State& state) {
    Decode(state, Libpng);
}
BENCHMARK(DecodeWithLibpng)->Arg(3)->Arg(4);

void DecodeWithLibspng(benchmark::State& state) {
    Decode(state, Libspng);
}
BENCHMARK(DecodeWithLibspng)->Arg(3)->Arg(4);

void DecodeWithStbImage(benchmark::State& state) {
    Decode(state, StbImage);
}
BENCHMARK(DecodeWithStbImage)->Arg(3)->Arg(4);

}  // namespace
