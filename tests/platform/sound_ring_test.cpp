/*
 * Checks how many frames the sound ring is given for a device's buffer and that a read running
 * past its end goes on at its start.
 */
#include "platform/shared/sound_ring.h"

#include <gmock/gmock.h>

#include <memory>
#include <numeric>

namespace {

TEST(SoundRing, HoldsEightDeviceBuffersIfTheyFit) {
    constexpr outputFormat_t FLOAT_STEREO = {48000, 2, 32, ENCODING_FLOAT};
    // Eight buffers of 441 frames are 3528, which 4096 holds. Eight of 1056 are 8448, yet 8192 is
    // the answer; a single buffer of 8193 gets 0.
    EXPECT_EQ(SoundRing_FrameCount(441, FLOAT_STEREO), 4096);
    EXPECT_EQ(SoundRing_FrameCount(1056, FLOAT_STEREO), 8192);
    EXPECT_EQ(SoundRing_FrameCount(8193, FLOAT_STEREO), 0);
}

TEST(SoundRing, IsReadAcrossItsEnd) {
    const auto ring = std::make_unique<soundRing_t>();
    const sound_dma_t output = SoundRing_Open(*ring, {11025, 2, 8, ENCODING_INTEGER}, 4, "test");
    std::iota(output.buffer, output.buffer + 6, 0);

    std::array<uint8_t, 6> frames;
    // Each read takes 3 of the 4 frames. The second gets frame 3, still silent at 0x80, then
    // frames 0 and 1, which leaves the position at 6 - 4 = 2.
    SoundRing_Read(*ring, frames);
    SoundRing_Read(*ring, frames);
    EXPECT_THAT(frames, testing::ElementsAre(0x80, 0x80, 0, 1, 2, 3));
    EXPECT_EQ(ring->readFrame, 2);
}

}  // namespace
