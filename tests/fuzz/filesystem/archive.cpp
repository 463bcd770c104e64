// The input is mounted as an archive, and read as the cache file too.
#include <array>

#include "filesystem/files.h"
#include "filesystem/listing.h"
#include "filesystem/search_path.h"
#include "fuzz/fuzzer.h"
#include "support/test_core.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const zipMember_t members[] = {
        {"maps/a.bsp", std::vector<uint8_t>(300, 7)}, {"B.txt", {1, 2, 3}, false}, {"e", {}}};
    const TestCore core;
    core.AddFile("a.pk3", Test_MakeZip(members));
    // Removed so that the cache read back below is the one that FS_Init writes for this archive.
    std::filesystem::remove(core.RootPath() / "pk3cache.dat");
    FS_Init();
    return {Test_MakeZip(members), Test_ReadFile(core.RootPath() / "pk3cache.dat")};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static const TestCore core;
    core.AddFile("a.pk3", input);
    Test_WriteFile(core.RootPath() / "pk3cache.dat", input);
    // The file system outlives a run, so it is restarted to mount the new archive and read the new
    // cache.
    FS_Shutdown(true);
    FS_Init();

    for (const std::string& name : FS_ListPathFiles("", "")) {
        // The length of the name picks the flag, so both values occur and an input repeats its
        // choice.
        const File file = FS_FOpenFileRead(name.c_str(), name.size() % 2);
        std::array<uint8_t, 100> bytes;
        if (!file) continue;
        FS_Read(bytes, file);
        // Offset 5 lies past the end of the 3-byte and the empty seed members, but inside the one
        // of 300.
        FS_Seek(file, 5, FS_ORIGIN_START);
        FS_Read(bytes, file);
    }
}
