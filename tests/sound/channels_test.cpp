/*
 * Starts sounds and loops through the S_Front calls, then reads S_MixChannels and S_LoopChannels
 * to see which channels they got and how loud they are. Time stands still until Advance moves the
 * test device, and S_Front_Update lets the sound code see the new time, so the counts of frames
 * are exact. TestSound makes entity 0 the listener, which the tests rely on until they call
 * S_Front_Respatialize themselves.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "sound/entities.h"
#include "sound/support/test_sound.h"

namespace {

using testing::HasSubstr;

class Channels : public testing::Test {
protected:
    int Playing(int entity) const {
        return static_cast<int>(std::ranges::count_if(S_MixChannels(), [&](const mixChannel_t& channel) {
            return channel.sound && channel.entityNumber == entity;
        }));
    }

    // Each starts later than the one before.
    void Start(int entity, int entityChannel = 0) const {
        S_Front_StartSound(nullptr, entity, entityChannel, handle);
        sound.Advance(20);
        S_Front_Update(0);
    }

    TestSound sound;
    soundHandle_t handle = sound.Register("long.wav", Test_MakeWav(samples_t(6000, 1)));
};

TEST_F(Channels, VolumeFollowsPosition) {
    // The listener stands at x = 1000 and faces along y, so its left is towards -x.
    const struct {
        vector3_t place;
        int left, right;
    } CASES[] = {{{1000, 80, 0}, 63, 63}, {{920, 0, 0}, 127, 0},   {{1705, 0, 0}, 0, 63},  {{1000, 0, 705}, 31, 31},
                 {{970, 40, 0}, 101, 25}, {{1000, 1400, 0}, 0, 0}, {{1000, 0, 0}, 63, 63}, {{NAN, 0, 0}, 0, 0}};
    // Without an origin the sound follows entity 5, so one start serves the whole table. The
    // numbers fit full volume up to 80 units and a linear fall over the next 1250. {970, 40, 0} is
    // 50 away, 30 of it to the left, so the left gets 127 * (1 + 0.6) / 2 = 101 and the right 25.
    S_Front_StartSound(nullptr, 5, 0, handle);
    for (const auto& [place, left, right] : CASES) {
        S_Front_UpdateEntityPosition(5, place);
        S_Front_Respatialize(0, {1000, 0, 0}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, false);
        const channelVolumes_t volumes = S_MixChannels().back().volumes;
        EXPECT_EQ(std::pair(volumes.left, volumes.right), std::pair(left, right)) << place.x << ' ' << place.y;
    }
}

TEST_F(Channels, RepeatsAreLimitedAndFinishedSoundsFreed) {
    S_Front_StartSound(nullptr, 1, 0, handle);
    S_Front_StartSound(nullptr, 1, 0, handle);
    sound.Advance(19);
    S_Front_Update(0);
    S_Front_StartSound(nullptr, 1, 0, handle);
    EXPECT_EQ(Playing(1), 1);

    // One entity's starts are 40 frames apart, too far to be dropped as repeats, so what stops
    // them is the limit for one sound on one entity, which is higher for the listener.
    for (int i = 0; i < 20; ++i) Start(0), Start(2);
    EXPECT_EQ(Playing(0), 17);
    EXPECT_EQ(Playing(2), 9);

    // Entity 1's sound began at the update 19 frames in and the 40 starts took 800 frames, so 5999
    // of its 6000 have now passed.
    sound.Advance(6000 - 800 - 1);
    S_Front_Update(0);
    EXPECT_EQ(Playing(1), 1);
    sound.Advance(1);
    S_Front_Update(0);
    EXPECT_EQ(Playing(1), 0);
}

TEST_F(Channels, StealingSparesTheListenerAndTheAnnouncer) {
    Start(0);
    Start(1, SOUND_CHANNEL_ANNOUNCER);
    for (int entity = 2; entity < MAX_CHANNELS; ++entity) Start(entity);

    Start(50);
    EXPECT_EQ(Playing(50) + Playing(2), 2) << "its own channel comes first";
    // Entity 200 has no channel to reuse, so the oldest goes, except for the listener's and the
    // announcer's.
    Start(200);
    EXPECT_EQ(Playing(2), 0);
    EXPECT_EQ(Playing(0) + Playing(1) + Playing(200), 3);
}

TEST_F(Channels, LoopsMergeAndOnlyRealOnesOutliveAClear) {
    const auto loops = [] {
        S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
        std::vector<int> volumes;
        for (const loopChannel_t& loop : S_LoopChannels()) volumes.push_back(loop.volumes.left);
        return volumes;
    };
    for (int entity = 1; entity <= 3; ++entity) S_Front_AddLoopingSound(entity, {0, 10, 0}, {}, handle);
    S_Front_AddLoopingSound(4, {0, 10, 0}, {0, 500, 0}, handle);
    S_Front_AddRealLoopingSound(5, {0, 10, 0}, {}, 0);
    S_Front_AddRealLoopingSound(6, {0, 10, 0}, {}, 0);
    // Three loops of 127 merge and are cut to 255, the moving one stays apart, and the two real
    // ones add up as 90 + 90.
    EXPECT_EQ(loops(), (std::vector{255, 127, 180}));

    S_Front_ClearLoopingSounds(false);
    S_Front_StopLoopingSound(5);
    EXPECT_EQ(loops(), std::vector{90});
    S_Front_ClearLoopingSounds(true);
    EXPECT_TRUE(loops().empty());
}

TEST_F(Channels, NumbersFromModulesAreChecked) {
    for (const int bad : {-1, 1024, INT32_MIN}) {
        const std::string number = std::to_string(bad);
        EXPECT_EQ(Test_ErrorOf([&] { S_Front_StartSound(nullptr, bad, 0, handle); }),
                  "S_StartSound: bad entitynum " + number);
        EXPECT_EQ(Test_ErrorOf([&] { S_Front_UpdateEntityPosition(bad, {}); }),
                  "S_UpdateEntityPosition: bad entitynum " + number);

        const vector3_t origin{};
        S_Front_StartSound(&origin, bad, 0, handle);
        S_Front_AddLoopingSound(bad, {}, {}, handle);
        S_Front_AddRealLoopingSound(bad, {}, {}, handle);
        S_Front_StopLoopingSound(bad);
        // The bad number stays the listener's from here on, which is why the local sound below
        // fails.
        S_Front_Respatialize(bad, {}, AXIS_IDENTITY, false);
        EXPECT_TRUE(S_LoopChannels().empty());

        S_Front_AddLoopingSound(1, {1, 0, 0}, {500, 0, 0}, handle);
        S_Front_StopLoopingSound(1);
        EXPECT_EQ(Test_ErrorOf([&] { S_Front_StartLocalSound(handle, 0); }), "S_StartSound: bad entitynum " + number);

        S_Front_StartSound(nullptr, 1, 0, bad);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("S_StartSound: handle " + number + " out of range"));
    }

    const soundHandle_t empty = sound.Register("empty.wav", Test_MakeWav({}));
    EXPECT_EQ(Test_ErrorOf([&] { S_Front_AddLoopingSound(1, {}, {}, empty); }), "empty.wav has length 0");
}

}  // namespace
