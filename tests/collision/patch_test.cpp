/*
 * Checks how curved patches turn into flat facets, how points, boxes and capsules meet those
 * facets, and how polygons are cut and joined again. Tests of subdivision call the generator
 * directly through `Generate`, while tests of tracing load a map that holds a single patch. The
 * shapes follow simple formulas, so the expected heights and distances can be worked out and
 * compared within a tolerance.
 */
#include "collision/patch.h"

#include "base/geometry.h"
#include "collision/fixture.h"
#include "common/cvar.h"

namespace {

using Patch = CollisionTest;
using testing::HasSubstr;

// 512 wide and deep. Its height is (1 - u^2) times the first, plus (1 - v^2) times the second, u and v within -1 to 1.
scenePatch_t Dome(float alongX, float alongY) {
    scenePatch_t dome = {{"dome", CONTENTS_SOLID, SURF_DUST}, 3, 3};
    // A quadratic curve gives its middle control point a weight of one half at the centre, so the
    // point is raised twice as high as the curve should get. For `alongX` = 16 it lies at 32 and
    // the curve peaks at 16.
    for (const float y : {-256.0f, 0.0f, 256.0f})
        for (const float x : {-256.0f, 0.0f, 256.0f})
            dome.points.push_back({x, y, (x == 0 ? 2 * alongX : 0) + (y == 0 ? 2 * alongY : 0)});
    return dome;
}

const patchCollision_t& Generate(const scenePatch_t& patch) {
    return *CM_GeneratePatchFacets(patch.width, patch.height, patch.points);
}

TEST_F(Patch, SubdividesOnlyWhatBendsFarEnough) {
    // A bend of 16 or more is halved, and each halving leaves a quarter of it. So 64 goes to 16
    // and then 4, giving four strips, and 16 across gives two: eight squares. Each is flat, as the
    // surface is a sum of two curves, and takes one facet.
    EXPECT_EQ(Generate(Dome(0, 0)).facets.size(), 1u);
    EXPECT_EQ(Generate(Dome(15, 0)).facets.size(), 1u);
    EXPECT_EQ(Generate(Dome(16, 0)).facets.size(), 2u);
    EXPECT_EQ(Generate(Dome(64, 16)).facets.size(), 8u);
}

// Deliberate, see docs/choices.md: subdividing past 129 is a drop error.
TEST_F(Patch, RefusesBadAndOvergrownSources) {
    const auto errorOf = [](int width, int height) {
        return Test_ErrorOf([&] { CM_GeneratePatchFacets(width, height, std::vector<vector3_t>(width * height)); });
    };
    EXPECT_THAT(errorOf(1, 1), HasSubstr("bad parameters"));
    EXPECT_THAT(errorOf(4, 3), HasSubstr("even sizes are invalid"));
    EXPECT_THAT(errorOf(131, 3), HasSubstr("source is > MAX_GRID_SIZE"));
    EXPECT_EQ(errorOf(3, 3), "no error");
    // Quartering 1e6 until it is below 16 takes eight rounds, which makes 256 strips and exceeds
    // the grid. A bend of 2e4 needs six rounds, so its 64 by 64 squares fit the grid but overrun
    // another limit.
    EXPECT_THAT(Test_ErrorOf([] { Generate(Dome(1e6f, 0)); }), HasSubstr("subdivided grid is > MAX_GRID_SIZE"));
    EXPECT_THAT(Test_ErrorOf([] { Generate(Dome(2e4f, 2e4f)); }), HasSubstr("MAX_"));
}

// Deliberate, see docs/choices.md: points test a facet's edges, not its bevels.
TEST_F(Patch, EverythingLandsNearTheCurveAndNothingFallsThroughASeam) {
    scenePatch_t dome = Dome(160, 100);
    // The centre point has a weight of a quarter at the top, so 200 adds the term 50 * u * v to
    // the height below.
    dome.points[4].z += 200;  // so that no square is flat
    Load(mapScene_t{.world = {.patches = {dome}}});

    for (float x = -248; x <= 248; x += 8) {
        for (float y = -248; y <= 248; y += 8) {
            const float u = 1 - x * x / (256 * 256);
            const float v = 1 - y * y / (256 * 256);
            const float height = 160 * u + 100 * v + 50 * u * v;
            for (const bool isPoint : {true, false}) {
                const bounds_t box = isPoint ? POINT : Bounds_Widened({}, 1);
                const trace_t trace = TraceWorld({x, y, 500}, {x, y, -100}, box, x > 0);
                // Allows from 32 below the true curve to 4 above it, since flat facets cut below a
                // dome.
                ASSERT_NEAR(trace.endpos.z, height - 14, 18) << x << " " << y << " " << isPoint;
                // The flag proves that the trace hit the dome.
                ASSERT_EQ(trace.surfaceFlags, SURF_DUST);
            }
        }
    }
}

// Deliberate, see docs/choices.md: points test a facet's edges, not its bevels.
TEST_F(Patch, ClosedTubeStopsRaysFromAllRound) {
    scenePatch_t tube = {{}, 9, 3};
    // Four curves, each with its middle control point on a corner of a square, make a nearly round
    // tube. The first and last columns coincide, which puts a seam at yaw 0.
    const float ring[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    for (const float z : {-64.0f, 0.0f, 64.0f})
        for (const auto& [x, y] : ring) tube.points.push_back({x * 128, y * 128, z});
    Load(mapScene_t{.world = {.patches = {tube}}});

    for (float yaw = 0; yaw < 360; yaw += 0.5f) {
        const vector3_t start = Angles_ToVectors({0, yaw, 0}).forward * 300;
        ASSERT_NEAR(Vec3_Length(TraceWorld(start, {}).endpos), 128, 12) << yaw;
        ASSERT_NEAR(Vec3_Length(TraceWorld(start, {}, PLAYER).endpos), 146, 14) << yaw;
    }
}

TEST_F(Patch, IsOneSidedAndCanBeSwitchedOff) {
    Load(mapScene_t{.world = {.patches = {Dome(0, 0)}}});
    const vector3_t above = {0, 0, 99};
    EXPECT_EQ(TraceWorld(-above, above).fraction, 1);
    EXPECT_EQ(TraceWorld(-above, above, PLAYER).fraction, 1);
    // A box that straddles the sheet is stuck in it, but a point has no size and is not.
    EXPECT_TRUE(TraceWorld({}, {}, PLAYER).allsolid);
    EXPECT_FALSE(TraceWorld({}, {}).startsolid);

    // This switch frees points alone; the box still stops, its centre 28 above the sheet plus the
    // gap of 0.125. The next switch frees boxes too.
    Cvar_Set("cm_playerCurveClip", "0");
    EXPECT_EQ(TraceWorld(above, -above).fraction, 1);
    EXPECT_NEAR(TraceWorld(above, -above, PLAYER).endpos.z, 28.125f, 1e-3);
    Cvar_Set("cm_noCurves", "1");
    EXPECT_EQ(TraceWorld(above, -above, PLAYER).fraction, 1);
}

TEST_F(Patch, DebugDrawingShowsTheFacetAsAPlayerMeetsIt) {
    // Static, because the callback below captures nothing, and therefore reset before use.
    static bounds_t drawn;
    drawn = Bounds_Clear();
    Load(mapScene_t{.world = {.patches = {Dome(0, 0)}}});
    // The result is dropped: the trace is run to give the debug drawing a facet to show.
    TraceWorld({0, 0, 99}, {0, 0, -99});

    Cvar_Set("r_debugSurface", "1");
    CM_DrawPatchDebug([](int color, std::span<const vector3_t> points) {
        for (const vector3_t point : points)
            if (color == 4) Bounds_AddPoint(point, drawn);
    });
    // The patch's edge at 256, plus the player's 15 to the side or 28 upwards, plus a margin of 2.
    EXPECT_EQ(drawn.maxs, (vector3_t{256 + 15 + 2, 256 + 15 + 2, 28 + 2}));
}

TEST(Winding, CutsKeepAreaAndLieExactlyOnAxialPlanes) {
    EXPECT_EQ(BaseWindingForPlane({0, 0, 1}, 10)[1], (vector3_t{65535, -65535, 10}));

    winding_t square = {{0, 0, 0}, {0, 9, 0}, {9, 9, 0}, {9, 0, 0}};
    // The front half is where -x > -2.7, so it spans x from 0 to 2.7 with an area of 24.3, and the
    // back keeps 56.7. The cut must lie at 2.7 exactly, not at a value blurred by interpolation.
    const windingHalves_t halves = ClipWinding(square, {-1, 0, 0}, -2.7f, WINDING_EPSILON);
    EXPECT_EQ(Winding_Bounds(halves.front).maxs.x, 2.7f);
    EXPECT_FLOAT_EQ(Winding_Area(halves.front) + Winding_Area(halves.back), 81);
    EXPECT_EQ(Winding_PlaneSide(halves.back, {1, 0, 0}, 2.7f), SIDE_FRONT);
    EXPECT_EQ(Winding_Plane(Winding_Reverse(square)).normal, (vector3_t{0, 0, -1}));
    EXPECT_TRUE(Winding_Chop(square, {0, 0, 1}, 0).empty());

    winding_t hull;
    // Joining the halves must give the square again, without the points that the cut left in the
    // middle of two edges.
    Winding_AddToConvexHull(halves.front, hull, {0, 0, 1});
    Winding_AddToConvexHull(halves.back, hull, {0, 0, 1});
    Winding_RemoveCollinear(hull);
    EXPECT_THAT(hull, testing::UnorderedElementsAreArray(square));
    EXPECT_EQ(Test_ErrorOf([&] { CheckWinding(hull); }), "no error");

    // Placed after the last corner, the centre dents the outline inwards.
    square.push_back(Winding_Center(square));
    EXPECT_EQ(Test_ErrorOf([&] { CheckWinding(square); }), "CheckWinding: non-convex");
}

}  // namespace
