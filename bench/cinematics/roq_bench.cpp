// A clip of 512 x 512 at 30 pictures a second, decoded to RGBA here and by ffmpeg on one thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "base/text.h"
#include "client/cinematics/cinematics.h"
#include "client_fixture/test_client.h"

namespace {

constexpr int PICTURES = 60;

int clockTime = 0;

struct clip_t {
    TestClient client;
    std::string path;

    clip_t() : path{(client.GamePath() / "video/clip.roq").string()} {
        const std::string line = Str_Format("mkdir -p '%s/video' && ffmpeg -nostdin -v error -y -f lavfi "
                                            "-i testsrc2=size=512x512:rate=30:duration=%g -c:v roqvideo '%s'",
                                            client.GamePath().c_str(), PICTURES / 30.0, path.c_str());
        if (std::system(line.c_str()) != 0) std::abort();
    }
};

clip_t& Clip() {
    static clip_t clip;
    return clip;
}

// The first advance reads the size, which starts the clock; then the clock stands so far ahead that the next
// advance decodes every picture.
void RoqDecoding(benchmark::State& state) {
    Clip();
    cin_clock = [] { return clockTime; };
    for (auto _ : state) {
        const int handle = CIN_PlayCinematic("clip.roq", 0, 0, 640, 480, CIN_SILENT);
        CIN_RunCinematic(handle);
        clockTime += 1000000;
        if (CIN_RunCinematic(handle) == CIN_STATUS_PLAY) std::abort();
        CIN_CloseAllVideos();
    }
    state.SetItemsProcessed(state.iterations() * PICTURES);
}
BENCHMARK(RoqDecoding)->Unit(benchmark::kMillisecond);

void FfmpegDecoding(benchmark::State& state) {
    const std::string line = Str_Format(
        "ffmpeg -nostdin -v fatal -threads 1 -i '%s' -f rawvideo -pix_fmt rgba -y /dev/null", Clip().path.c_str());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(line.c_str()) != 0) std::abort();
        state.SetIterationTime(std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count());
    }
    state.SetItemsProcessed(state.iterations() * PICTURES);
}
BENCHMARK(FfmpegDecoding)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
