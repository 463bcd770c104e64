/*
 * Times a read of a 1 MiB compressed member through the engine's file system beside zlib alone on
 * the same bytes, and a start over 1000 archives with and without the cache file. The archives are
 * made outside the timing loops.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

#include "base/text.h"
#include "filesystem/files.h"
#include "filesystem/search_path.h"
#include "support/test_core.h"

namespace {

// Deflates to about half, as maps and textures do.
zipMember_t Member() {
    std::mt19937 random{1};
    zipMember_t member = {"member", std::vector<uint8_t>(1 << 20)};
    // Twelve about equally likely values carry some 3.6 bits in each byte of 8.
    for (uint8_t& byte : member.bytes) byte = random() % 12;
    return member;
}

void ReadMember(benchmark::State& state) {
    const TestCore core;
    const zipMember_t member = Member();
    core.AddFile("a.pk3", Test_MakeZip({&member, 1}));
    FS_Startup(0);
    for (auto _ : state) benchmark::DoNotOptimize(FS_ReadFile("member").Text());
}
BENCHMARK(ReadMember);

void BareInflate(benchmark::State& state) {
    constexpr size_t LOCAL_HEADER_SIZE = 30;
    zipMember_t member = Member();
    std::vector<uint8_t> zip = Test_MakeZip({&member, 1});
    const size_t start = LOCAL_HEADER_SIZE + member.name.size();

    for (auto _ : state) {
        // The input runs to the end of the archive, past the member, but inflate stops where the
        // deflate stream ends.
        z_stream stream = {.next_in = &zip[start],
                           .avail_in = static_cast<uInt>(zip.size() - start),
                           .next_out = member.bytes.data(),
                           .avail_out = static_cast<uInt>(member.bytes.size())};
        // Negative window bits mean raw deflate, which zip members hold without a zlib header.
        inflateInit2(&stream, -MAX_WBITS);
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&stream);
    }
}
BENCHMARK(BareInflate);

void Start(benchmark::State& state, bool withCache) {
    const TestCore core;
    std::vector<zipMember_t> members;
    for (int i = 0; i < 200; ++i) members.push_back({Str_Format("textures/some_set/surface_%03d.tga", i), {1}, false});
    const std::vector<uint8_t> zip = Test_MakeZip(members);
    for (int i = 0; i < 1000; ++i) core.AddFile(Str_Format("map%04d.pk3", i), zip);
    // This first start is not timed, so the timed ones are never the first to see the archives.
    FS_Init();

    for (auto _ : state) {
        if (!withCache) std::filesystem::remove(core.RootPath() / "pk3cache.dat");
        FS_Init();
    }
}

void StartWithCache(benchmark::State& state) {
    Start(state, true);
}
BENCHMARK(StartWithCache);

void StartWithoutCache(benchmark::State& state) {
    Start(state, false);
}
BENCHMARK(StartWithoutCache);

}  // namespace
