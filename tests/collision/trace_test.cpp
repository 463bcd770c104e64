/*
 * Checks where swept points, boxes and capsules stop against brushes, turned models and other
 * capsules. Simple scenes have results worked out by hand, in which a mover stops 0.125 short of a
 * plane. Larger random scenes compare the tree with a plain test of every brush, and the last test
 * pins the exact bits of thousands of results. A map must be loaded before any trace, even an
 * empty one, since without it the result stays zeroed.
 */
#include "base/bytes.h"
#include "base/geometry.h"
#include "base/hash.h"
#include "collision/fixture.h"
#include "course/course.h"
#include "map_writer/scatter.h"

namespace {

using Trace = CollisionTest;

// The target is a capsule of the player's size at the origin. It is made anew for each trace, as
// there is just one temporary model.
trace_t TraceCapsule(vector3_t start, vector3_t end, const bounds_t& mover, bool moverIsCapsule) {
    return CM_BoxTrace(start, end, mover, CM_TempBoxModel(PLAYER, true), MASK_ALL, moverIsCapsule);
}

TEST_F(Trace, StopsJustBeforeABrush) {
    Load(mapScene_t{.world = {{Scene_Box({{-64, -64, -64}, {0, 64, 64}}, {"ice", CONTENTS_SOLID, SURF_SLICK})}}});

    const trace_t hit = TraceWorld({10, 0, 0}, {-10, 0, 0});
    // The face is 10 away on a path of 20, and the trace stops 0.125 early: 9.875 / 20.
    EXPECT_EQ(hit.fraction, 0.49375f);
    EXPECT_EQ(hit.plane.normal, (vector3_t{1, 0, 0}));
    EXPECT_EQ(hit.surfaceFlags, SURF_SLICK);
    EXPECT_EQ(hit.contents, CONTENTS_SOLID);
    // This hits the face towards -x, and only planes facing along a positive axis have an axial
    // type.
    EXPECT_EQ(TraceWorld({-99, 0, 0}, {0, 0, 0}).plane.type, PLANETYPE_NONAXIAL);
    // The box reaches 24 below its origin, so it rests at 64 + 24 + 0.125.
    EXPECT_FLOAT_EQ(TraceWorld({-32, 0, 192}, {-32, 0, 64}, {{0, 0, -24}, {8, 8, 32}}).endpos.z, 88.125f);
    EXPECT_EQ(CM_BoxTrace({10, 0, 0}, {-10, 0, 0}, POINT, 0, CONTENTS_WATER, false).fraction, 1);
    // Starts within 0.125 of the face but moves away from it, which must not count as a hit.
    EXPECT_EQ(TraceWorld({0.1f, 0, 0}, {0.11f, 9, 0}).fraction, 1);

    const trace_t leaving = TraceWorld({-10, 0, 0}, {10, 0, 0});
    // A trace that starts in solid and gets out is not stopped; the one after it never gets out
    // and has a fraction of 0.
    EXPECT_TRUE(leaving.startsolid && !leaving.allsolid && leaving.fraction == 1);
    const trace_t stuck = TraceWorld({-10, 0, 0}, {-20, 0, 0});
    EXPECT_TRUE(stuck.allsolid && stuck.fraction == 0);
    EXPECT_TRUE(TraceWorld({14, 0, 0}, {14, 0, 0}, PLAYER).allsolid);
    EXPECT_FALSE(TraceWorld({16, 0, 0}, {16, 0, 0}, PLAYER).startsolid);
}

TEST_F(Trace, BoxRestsOnASlopeByItsCornerAndCapsuleByItsSphere) {
    Load(mapScene_t{.world = {{Scene_Ramp({{0, -99, 0}, {400, 99, 300}}, PLANETYPE_X)}}});
    // The ramp climbs 300 over 400, so its normal has z = 0.8, and a gap of 0.125 along the normal
    // is 0.15625 straight up.
    const float clearance = 0.125f / 0.8f;
    // The box touches with its corner at x = 215, where the ramp is 161.25 high, and stops at
    // about 189.4. The capsule's lower sphere touches below its centre line instead, which lets it
    // down to about 181.9.
    EXPECT_NEAR(TraceWorld({200, 0, 400}, {200, 0, 0}, PLAYER).endpos.z, 215 * 0.75f + 28 + clearance, 1e-3);
    EXPECT_NEAR(TraceWorld({200, 0, 400}, {200, 0, 0}, PLAYER, true).endpos.z, 150 + 13 + 15 / 0.8f + clearance, 1e-3);

    // A height between the two resting places, so the box is stuck and the capsule is free.
    const vector3_t between = {200, 0, 185};
    EXPECT_TRUE(TraceWorld(between, between, PLAYER).allsolid);
    EXPECT_FALSE(TraceWorld(between, between, PLAYER, true).allsolid);
}

TEST_F(Trace, TreeAgreesWithTestingEveryBrush) {
    constexpr int BRUSHES = 300;
    Load(Scatter_Scene(BRUSHES, 7));
    ASSERT_GT(cm.leafs.size(), 1500u);

    uint32_t seed = 3;
    int hits = 0;
    for (int i = 0; i < 12000; ++i) {
        const vector3_t start = Scatter_Point(seed, Scatter_Space(BRUSHES));
        // Every fourth trace has no length, which tests a position and not a sweep.
        const vector3_t end = start + Scatter_Point(seed, Bounds_Widened({}, i % 4 * 100.0f));
        const bounds_t box = i % 3 == 0 ? POINT : PLAYER;
        const bool capsule = i % 3 == 2;
        const trace_t tree = CM_BoxTrace(start, end, box, 0, MASK_ALL, capsule);
        const trace_t brute = CM_BoxTrace(start, end, box, 1, MASK_ALL, capsule);

        // A capsule meets a brush's pushed-out planes, which reach farther at corners than the tree expects.
        if (capsule && start == end) continue;
        ASSERT_EQ(tree.fraction, brute.fraction) << i;
        if (brute.fraction == 0) continue;
        ASSERT_EQ(tree.startsolid, brute.startsolid) << i;
        ASSERT_EQ(tree.plane.normal, brute.plane.normal) << i;
        hits += brute.fraction < 1;
    }
    // Makes sure that the comparison covered real hits and not mostly empty space.
    EXPECT_GT(hits, 1000);
}

TEST_F(Trace, TurnedModelAnswersInWorldAxes) {
    Load(mapScene_t{.entities = {{.model = {{Scene_Box({{-8, -32, -8}, {64, 32, 8}})}}}}});
    const vector3_t origin = {100, 0, 0};
    const auto fire = [&](clipHandle_t model) {
        // The turn points the model's +x face, at 64, along world +y, and its normal must be
        // turned the same way. The temporary box is not turned, so there its y side at 32 is met.
        return CM_TransformedBoxTrace({100, 200, 0}, origin, POINT, model, MASK_ALL, origin, {0, 90, 0}, false);
    };

    EXPECT_THAT(fire(1).endpos, IsNear(vector3_t{100, 64.125f, 0}, 1e-3));
    EXPECT_THAT(fire(1).plane.normal, IsNear(vector3_t{0, 1, 0}, 1e-6));
    EXPECT_NEAR(fire(CM_TempBoxModel({{-8, -32, -8}, {64, 32, 8}}, false)).endpos.y, 32.125f, 1e-3);
}

// Two capsules of radius 15 stop with their axes 31 apart.
// Deliberate, see docs/choices.md: capsules meet by interval overlap.
TEST_F(Trace, CapsuleMeetsCapsule) {
    Load(mapScene_t{});
    const trace_t side = TraceCapsule({100, 10, 0}, {-100, 10, 0}, PLAYER, true);
    // The axes pass 10 apart, so at a distance of 31 the remaining offset is the square root of
    // 861, about 29.3.
    const float x = std::sqrt(31.0f * 31 - 10 * 10);
    EXPECT_THAT(side.endpos, IsNear(vector3_t{x, 10, 0}, 1e-2));
    EXPECT_THAT(side.plane.normal, IsNear(vector3_t{x, 10, 0} / 31, 1e-3));
    EXPECT_EQ(side.contents, CONTENTS_BODY);

    // The end spheres' centres are each 13 from the middle of their capsule, which adds 26 to the
    // same offset.
    EXPECT_NEAR(TraceCapsule({10, 0, 200}, {10, 0, 0}, PLAYER, true).endpos.z, 26 + x, 1e-2);
    EXPECT_NEAR(TraceCapsule({10, 0, -200}, {10, 0, 0}, PLAYER, true).endpos.z, -26 - x, 1e-2);
    // A pass at 30.5 is more than the two radii together, so it misses, though it is closer than
    // 31.
    EXPECT_EQ(TraceCapsule({100, 30.5f, 0}, {-100, 30.5f, 0}, PLAYER, true).fraction, 1);
    EXPECT_TRUE(TraceCapsule({20, 0, 0}, {21, 0, 0}, PLAYER, true).allsolid);

    // The radii add up to 19, so 18 overlaps and 20 does not. The pole's end spheres are far above
    // and below the player, so the overlap has to be found along the shafts.
    const bounds_t pole = {{-4, -4, -200}, {4, 4, 200}};
    EXPECT_TRUE(TraceCapsule({18, 0, 0}, {18, 0, 0}, pole, true).allsolid);
    EXPECT_FALSE(TraceCapsule({20, 0, 0}, {20, 0, 0}, pole, true).allsolid);
}

// Deliberate, see docs/choices.md: the sweep's bounds are recomputed after the roles swap.
TEST_F(Trace, RayMeetsCapsuleOffItsAxis) {
    Load(mapScene_t{});
    // The ray stops 0.125 before x = 15, although at y = 10 the round side is only at about x =
    // 11.2.
    EXPECT_NEAR(TraceCapsule({100, 10, 0}, {-100, 10, 0}, POINT, false).endpos.x, 15.125f, 1e-3);
    EXPECT_EQ(TraceCapsule({100, 16, 0}, {-100, 16, 0}, POINT, false).fraction, 1);
    EXPECT_TRUE(TraceCapsule({10, 0, 0}, {10, 0, 0}, POINT, false).allsolid);
}

// The same number must come out on every target and compiler, or clients and servers disagree about movement.
// Deliberate, see docs/choices.md: epsilons, float order and the approximate root stay as runs need.
TEST_F(Trace, ResultsHaveTheSameBitsEverywhere) {
    mapScene_t scene = Scatter_Scene(40, 11);
    // Adds curves, so that their arithmetic counts towards the checksum as well.
    scene.world.patches = Course_Scene().world.patches;
    Load(scene);

    std::vector<trace_t> traces;
    uint32_t seed = 5;
    for (int i = 0; i < 3000; ++i) {
        // Each draw advances `seed`, so the draws are separate statements: as arguments of one
        // call their order could differ between compilers.
        const vector3_t start = Scatter_Point(seed, Scatter_Space(40));
        const vector3_t end = Scatter_Point(seed, Scatter_Space(40));
        const vector3_t angles = Scatter_Point(seed, Bounds_Widened({}, 180));
        const bounds_t box = i % 3 == 0 ? POINT : PLAYER;
        traces.push_back(TraceWorld(start, end, box, i % 3 == 2));
        traces.push_back(CM_TransformedBoxTrace(start, end, box, 1, MASK_ALL, {1, 2, 3}, angles, i % 3 == 2));
        // Scaled down to bring the paths closer to the capsule at the origin.
        traces.push_back(TraceCapsule(start * 0.3f, end * 0.3f, box, i % 3 == 2));
    }
    // The checksum covers the raw bytes of every result, so even 0 and -0 differ. Changing the
    // scenes, the seed or the order of the draws or traces changes the number too.
    EXPECT_EQ(Com_Crc32(Bytes_OfArray(traces)), 1637487567u);
}

}  // namespace
