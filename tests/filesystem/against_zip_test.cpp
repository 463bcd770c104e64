// Archives made by the zip program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "base/bytes.h"
#include "base/hash.h"
#include "filesystem/files.h"
#include "filesystem/pure.h"
#include "support/test_core.h"

namespace {

TEST(AgainstZip, MembersReadAndSeekLikeThePlainFiles) {
    const TestCore core;
    std::mt19937 random{1};
    std::vector<uint8_t> bytes(200'000);
    // Seven different values keep the data compressible, so the deflated member really differs
    // from the stored one.
    for (uint8_t& byte : bytes) byte = random() % 7;
    for (const char* name : {"in/Deflated.BIN", "in/stored.raw"}) Test_WriteFile(core.RootPath() / name, bytes);
    Test_WriteFile(core.RootPath() / "in/empty", {});

    // `-n .raw` makes zip store files with that suffix uncompressed, which gives one member of
    // each kind. A zip directory stands at the end of the file, so the first 5000 bytes form an
    // archive without one.
    const std::string command = "cd '" + core.RootPath().string() +
                                "/in' && zip -q -n .raw ../base/a.pk3 Deflated.BIN empty stored.raw"
                                " && head -c 5000 ../base/a.pk3 > ../base/cut.pk3";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Test_Run("fs_restart");

    // Two CRCs for three members: the empty one adds nothing. The two are equal because both files
    // hold the same bytes, and cut.pk3 does not appear in the list at all.
    const uint32_t crcs[] = {Com_Crc32(bytes), Com_Crc32(bytes)};
    EXPECT_EQ(FS_ListLoadedPakChecksums(),
              std::to_string(static_cast<int32_t>(Com_BlockChecksum(Bytes_OfArray(crcs)))));
    EXPECT_STREQ(FS_ReadFile("empty").Text(), "");

    // The names differ in case from those in the archive and must be found all the same.
    const File files[] = {FS_FOpenFileRead("deflated.bin", false), FS_FOpenFileRead("STORED.raw", false)};
    for (int step = 0; step < 100; ++step) {
        const File& file = files[step % 2];
        // Stops 100 bytes short of the end, so each read can be filled completely.
        const int target = static_cast<int>(random() % (bytes.size() - 100));
        const auto origin = static_cast<fsSeekOrigin_t>(random() % 3);
        // Indexed by the origin: present position, end, start. For target 500 measured from the
        // end, the offset is 500 - 200000 = -199500.
        const int starts[] = {FS_Tell(file), file.Length(), 0};
        FS_Seek(file, target - starts[origin], origin);

        std::vector<uint8_t> read(100);
        ASSERT_EQ(FS_Read(read, file), 100);
        ASSERT_TRUE(std::equal(read.begin(), read.end(), bytes.begin() + target));
    }
}

// Deliberate, see docs/choices.md: downloads are read whole before they are installed.
// The checksum is made of the CRCs that the directory records, so only reading the members finds damage to their data.
TEST(AgainstZip, DamagedDataIsFoundThoughTheChecksumHolds) {
    const TestCore core;
    std::mt19937 random{2};
    std::vector<uint8_t> bytes(50'000);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % 5);
    for (const char* name : {"in/Deflated.BIN", "in/stored.raw"}) Test_WriteFile(core.RootPath() / name, bytes);
    const std::string command =
        "cd '" + core.RootPath().string() + "/in' && zip -q -n .raw ../whole.pk3 Deflated.BIN stored.raw";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<uint8_t> whole = Test_ReadFile(core.RootPath() / "whole.pk3");
    const std::string wholePath = (core.RootPath() / "whole.pk3").string();
    EXPECT_EQ(FS_FindDamagedPakMember(wholePath), std::nullopt);
    // Uncompressed data appears in the archive as it is, so its first 64 bytes show where the
    // stored member begins.
    const auto storedData = std::search(whole.begin(), whole.end(), bytes.begin(), bytes.begin() + 64);
    ASSERT_NE(storedData, whole.end());

    struct {
        size_t at;
        // Offset 1000 falls in the first member's compressed data, and 30,000 bytes into the
        // stored data is well within its 50,000.
        const char* member;
    } const cases[] = {{1000, "Deflated.BIN"},
                       {static_cast<size_t>(storedData - whole.begin()) + 30'000, "stored.raw"}};
    for (const auto& row : cases) {
        std::vector<uint8_t> damaged = whole;
        // One bit changes while the directory stays whole, which is why the checksums below still
        // agree.
        damaged[row.at] ^= 0x40;
        const std::filesystem::path path = core.RootPath() / "damaged.pk3";
        Test_WriteFile(path, damaged);
        EXPECT_EQ(FS_PakFileChecksum(path.string()), FS_PakFileChecksum(wholePath));
        EXPECT_EQ(FS_FindDamagedPakMember(path.string()), row.member);
    }
    // Half the file has lost the directory at its end, so no member can be named.
    Test_WriteFile(core.RootPath() / "cut.pk3", std::span{whole}.first(whole.size() / 2));
    EXPECT_EQ(FS_FindDamagedPakMember((core.RootPath() / "cut.pk3").string()), "its directory");
}

// Deliberate, see docs/choices.md: a short read gives -1 and no buffer.
TEST(AgainstZip, AMemberShorterThanItClaimsIsNotRead) {
    const TestCore core;
    const zipMember_t member = {"a", std::vector<uint8_t>(5000, 1)};
    std::vector<uint8_t> zip = Test_MakeZip({&member, 1});
    // The local header takes 30 bytes and the name "a" one more, so the data starts at 31. The
    // bits of 0xff announce a block type that deflate reserves, and unpacking fails at once.
    zip[31] = 0xff;  // the first byte of the deflated stream
    core.AddFile("a.pk3", zip);
    Test_Run("fs_restart");

    // The length comes from the directory and is still reported; only the read fails, and it
    // leaves no loaded buffer counted.
    EXPECT_EQ(FS_FileLength("a"), 5000);
    EXPECT_FALSE(FS_ReadFile("a"));
    EXPECT_EQ(FS_LoadStackDepth(), 0);
}

}  // namespace
