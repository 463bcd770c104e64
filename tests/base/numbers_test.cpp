/*
 * Checks the base library's digests, byte reader, vector geometry and angle arithmetic against
 * fixed expected values or against a second way of computing the same result. The tests share only
 * IsNear and keep no state between them. Random input starts from a fixed seed, so a failure
 * repeats exactly.
 */
#include <gtest/gtest.h>

#include "base/byte_reader.h"
#include "base/geometry.h"
#include "base/hash.h"
#include "base/random.h"
#include "base/scalar.h"
#include "base/text.h"

namespace {

// The tolerance absorbs float rounding. A NaN in either vector makes the comparison false, so it
// fails the check.
bool IsNear(vector3_t a, vector3_t b) {
    return Vec3_Distance(a, b) < 1e-4f;
}

// Deliberate, see docs/choices.md: MD4 keeps its length in 32 bits, as peers have it.
TEST(Digests, EqualThePublishedVectors) {
    const std::string digits = "1234567890123456789012345678901234567890";
    EXPECT_EQ(Com_MD5Buffers({}, {}), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Com_MD5Buffers(Bytes_OfText("ab"), Bytes_OfText("c")), "900150983CD24FB0D6963F7D28E17F72");
    // Eighty bytes in two halves: the message crosses MD5's 64-byte block, and the seam between
    // the buffers falls inside the first block.
    EXPECT_EQ(Com_MD5Buffers(Bytes_OfText(digits), Bytes_OfText(digits)), "57EDF4A22BE3C955AC49DA2E2107B67A");

    // The 62-character text fits one 64-byte block but leaves no room for the padding and length,
    // so they need a second block.
    for (const auto& [text, expected] : {
             std::pair<std::string, const char*>{"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
             {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
             {digits + digits, "e33b4ddc9c38f2199c3e7b164fcc0536"},
         }) {
        std::string digest;
        for (const uint8_t byte : MD4Digest(Bytes_OfText(text))) digest += Str_Format("%02x", byte);
        EXPECT_EQ(digest, expected);
    }
    EXPECT_EQ(Com_BlockChecksum(Bytes_OfText("abc")), 0x5da10e2eu);
    EXPECT_EQ(Com_Crc32(Bytes_OfText("123456789")), 0xcbf43926u);
}

TEST(Reader, NeverLeavesItsBytes) {
    const uint8_t bytes[] = {1, 2, 0, 3, 0};
    // With five bytes, {2, 2} would end at 6, and {6, 0} is empty but starts past the end.
    // Doubling INT64_MIN + 1 for two-byte elements would wrap to 2 and seem to fit.
    for (const auto& [offset, count] :
         {std::pair<int64_t, int64_t>{-1, 1}, {1, -1}, {2, 2}, {6, 0}, {1, INT64_MIN + 1}}) {
        ByteReader reader{bytes};
        EXPECT_TRUE(reader.ArrayAt<uint16_t>(offset, count).empty() && reader.Failed());
        // The first byte is 1, so a 0 here shows that a failed reader stays failed.
        EXPECT_EQ(reader.Read<uint8_t>(), 0);
    }
    ByteReader reader{bytes};
    // Puts the 16-bit values at an odd offset. They end exactly at the last byte, which is still
    // no failure.
    reader.Skip(1);
    EXPECT_EQ(reader.ReadArray<uint16_t>(2).ToVector(), (std::vector<uint16_t>{2, 3}));
    EXPECT_FALSE(reader.Failed());
}

// Deliberate, see docs/choices.md: (1, 1, -1) takes its axis from Vec3_Perpendicular.
TEST(Geometry, FramesAreOrthonormalAndAnglesLeadBack) {
    std::vector<vector3_t> directions = {Vec3_Normalized({1, 1, -1})};
    for (int i = 0; i < DIRECTION_COUNT; ++i) {
        ASSERT_EQ(Vec3_DirToByte(Vec3_ByteToDir(i)), i);
        directions.push_back(Vec3_ByteToDir(i));
    }
    // The round trip above would hold for a table in any order; this pins one entry.
    EXPECT_TRUE(IsNear(Vec3_ByteToDir(161), {-0.688191f, -0.587785f, -0.425325f}));

    for (const vector3_t forward : directions) {
        const auto [right, up] = Vec3_MakePerpendiculars(forward);
        // The order of the product fixes the handedness, which lengths and right angles alone
        // would not.
        EXPECT_TRUE(IsNear(Vec3_Cross(up, right), forward));
        EXPECT_TRUE(IsNear(Angles_ToVectors(Vec3_ToAngles(forward)).forward, forward));
        EXPECT_TRUE(IsNear(Vec3_RotateAroundDir(forward, up, 90), Vec3_Cross(forward, up)));
    }
}

TEST(Geometry, BoxSideAgreesWithTheCorners) {
    uint32_t seed = 1;
    const auto point = [&seed] {
        return vector3_t{Rand_SignedFloat(seed), Rand_SignedFloat(seed), Rand_SignedFloat(seed)};
    };
    for (int i = 0; i < 1000; ++i) {
        const plane_t plane = Plane_FromPoints(point(), point(), point()).value();
        const vector3_t low = point();
        const vector3_t size = {0.25f, 0.5f, 0.75f};
        int sides = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const vector3_t at =
                low + vector3_t{corner & 1 ? size.x : 0, corner & 2 ? size.y : 0, corner & 4 ? size.z : 0};
            // A corner on the plane counts as in front. A box that straddles the plane collects
            // both flags.
            sides |= Vec3_Dot(plane.normal, at) >= plane.dist ? BOX_IN_FRONT : BOX_BEHIND;
        }
        ASSERT_EQ(Plane_BoxSide({low, low + size}, plane), sides);
    }
}

TEST(Geometry, AnglesAndConversionsWrap) {
    EXPECT_EQ(Angle_Normalize360(-90), 270);
    EXPECT_EQ(Angle_Normalize180(270), -90);
    EXPECT_EQ(Angle_Subtract(10, 350), 20);
    // Goes the short way, 350 + 0.5 * 20, and the result is not wrapped to 0.
    EXPECT_EQ(Angle_Lerp(350, 10, 0.5f), 360);
    EXPECT_EQ(Math_FloatToInt(NAN), INT32_MIN);
    EXPECT_EQ(Math_FloatToInt(3e9f), INT32_MIN);

    vector3_t halves = {0.5f, 1.5f, -2.5f};
    Com_RoundVector(halves);
    // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2.
    EXPECT_EQ(halves, (vector3_t{0, 2, -2}));
}

}  // namespace
