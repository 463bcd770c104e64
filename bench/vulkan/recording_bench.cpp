// The time from the beginning of a frame's command buffer to its end, in which the whole back end runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "base/text.h"
#include "renderer_fixture/test_renderer.h"
#include "renderer_fixture/test_walls.h"
#include "renderer_fixture/vulkan_spy.h"

namespace {

constexpr int TILES_ACROSS = 64;
constexpr int SHADERS = 32;

// Counted per thread, so allocations on other threads do not fail the benchmark.
thread_local size_t allocations;

std::chrono::steady_clock::time_point begun, ended;

// The first stamp is taken after the real begin returns and the second before the real end is
// called, so neither call's own time is counted. The stamps are globals because the replacements
// capture nothing.
void WatchRecording() {
    Test_ReplaceVulkan<PFN_vkBeginCommandBuffer>("vkBeginCommandBuffer", [](auto... arguments) {
        const VkResult result = Test_RealVulkan<PFN_vkBeginCommandBuffer>("vkBeginCommandBuffer")(arguments...);
        begun = std::chrono::steady_clock::now();
        return result;
    });
    Test_ReplaceVulkan<PFN_vkEndCommandBuffer>("vkEndCommandBuffer", [](auto... arguments) {
        ended = std::chrono::steady_clock::now();
        return Test_RealVulkan<PFN_vkEndCommandBuffer>("vkEndCommandBuffer")(arguments...);
    });
}

void LoadTiles(TestRenderer& r) {
    for (int i = 0; i < SHADERS; ++i) r.AddImage(Str_Format("tile%i", i), RGBA_WHITE);
    r.Start();

    std::vector<testWall_t> tiles;
    // Tile 65 is in column 1 of row 1 and uses tile1. Neighbours in a row differ in shader, while
    // a column shares one, as 64 is a multiple of 32.
    for (int i = 0; i < TILES_ACROSS * TILES_ACROSS; ++i) {
        constexpr float SIDE = 1.0f / TILES_ACROSS;
        const float left = static_cast<float>(i % TILES_ACROSS) * SIDE;
        const float top = static_cast<float>(i / TILES_ACROSS) * SIDE;
        tiles.push_back({Str_Format("tile%i", i % SHADERS), 100, left, top, left + SIDE, top + SIDE, RGBA_WHITE, 0});
    }
    r.LoadMap(Test_WallMap(tiles, [](mapLumps_t& lumps) { lumps.lightmaps.resize(LIGHTMAP_BYTES, UINT8_MAX); }));
}

// The argument is r_vbo.
void RecordFrame(benchmark::State& state) {
    TestRenderer r{Str_Format("+set r_vbo %i", static_cast<int>(state.range(0)))};
    test_vulkan.validate = false;
    WatchRecording();
    LoadTiles(r);
    // One frame is drawn ahead of the count, so that what is allocated on first use does not fall
    // into the loop.
    r.DrawScene();

    allocations = 0;
    for (auto _ : state) {
        r.Show([&r] { r->R_RenderScene(r.Scene()); });
        // Show must have recorded a command buffer by now, or the stamps would be those of an
        // earlier frame.
        state.SetIterationTime(std::chrono::duration<double>(ended - begun).count());
    }
    if (allocations > 0) state.SkipWithError("a steady frame allocated memory");
}
BENCHMARK(RecordFrame)->Arg(0)->Arg(1)->Iterations(300)->UseManualTime();

}  // namespace

// Replaces the global operator for the whole program, so it stands outside the namespace and also
// counts what containers allocate. The array form ends up here by default.
[[gnu::noinline]] void* operator new(size_t size) {
    ++allocations;
    void* const block = std::malloc(size);
    if (!block) throw std::bad_alloc{};
    return block;
}

// Blocks come from malloc, so both forms of delete must hand them to free.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
