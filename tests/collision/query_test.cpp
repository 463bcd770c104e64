/*
 * Checks the questions asked of a loaded map other than traces: the leaf, cluster and area of a
 * point, what clusters see, contents, lists for boxes, and areas joined by portals. Where possible
 * an answer is held against one found in another way, such as random lines of sight against the
 * visibility rows, or a plain relabelling of groups against the area flood. Random points come
 * from fixed seeds, so a failure repeats.
 */
#include <numeric>
#include <random>

#include "base/geometry.h"
#include "collision/fixture.h"
#include "common/cvar.h"
#include "course/course.h"
#include "map_writer/scatter.h"

namespace {

using Query = CollisionTest;

constexpr vector3_t IN_HALL = {64, 0, 32};
constexpr vector3_t IN_GALLERY = {480, -512, 32};
constexpr vector3_t IN_FINISH_ROOM = {2000, 0, 32};

int ClusterAt(vector3_t point) {
    return CM_LeafCluster(CM_PointLeafnum(point));
}

int AreaAt(vector3_t point) {
    return CM_LeafArea(CM_PointLeafnum(point));
}

// Looks up the bit for the cluster of `to` in the row of the cluster of `from`, so the order of
// the arguments matters.
bool MaySee(vector3_t from, vector3_t to) {
    return CM_RowSeesCluster(CM_ClusterPVS(ClusterAt(from)), ClusterAt(to));
}

TEST_F(Query, CourseIsSealedAndItsVisibilityHidesNothingInSight) {
    Load(Course_Scene());
    EXPECT_EQ(ClusterAt({-40, 0, 0}), NO_CLUSTER);
    EXPECT_EQ(CM_PointContents({1100, 0, -64}, 0), CONTENTS_WATER | CONTENTS_TRANSLUCENT);
    EXPECT_EQ(AreaAt(IN_HALL), AreaAt(IN_GALLERY));
    EXPECT_NE(AreaAt(IN_HALL), AreaAt(IN_FINISH_ROOM));
    // Without this, a map in which everything sees everything would pass the loop below.
    EXPECT_FALSE(MaySee(IN_GALLERY, IN_FINISH_ROOM));

    const std::vector<bounds_t> rooms = Course_Rooms();
    uint32_t seed = 1;
    int linesOfSight = 0;
    for (size_t i = 0; i < 20000; ++i) {
        // The remainder and the quotient of `i` choose the two rooms independently, so all ordered
        // pairs come up in turn, a room with itself included.
        const vector3_t from = Scatter_Point(seed, rooms[i % rooms.size()]);
        const vector3_t to = Scatter_Point(seed, rooms[i / rooms.size() % rooms.size()]);
        const trace_t trace = TraceWorld(from, to);
        // A blocked line says nothing, because clusters may be marked visible without a clear line
        // between these two points. Only the reverse would be wrong: a clear line between clusters
        // that are marked hidden.
        if (trace.startsolid || trace.fraction < 1) continue;
        ASSERT_TRUE(MaySee(from, to));
        ++linesOfSight;
    }
    // Guards against a loop that passes because it skipped nearly every line.
    EXPECT_GT(linesOfSight, 2000);
}

// Deliberate, see docs/choices.md: cluster -1 reads row 0.
TEST_F(Query, WithoutVisibilityEveryClusterSeesEveryOther) {
    mapScene_t scene = Course_Scene();
    scene.hasVisibility = false;
    Load(scene);
    EXPECT_TRUE(MaySee(IN_GALLERY, IN_FINISH_ROOM));
    EXPECT_FALSE(CM_RowSeesCluster(CM_ClusterPVS(NO_CLUSTER), NO_CLUSTER));

    Load(Course_Scene());
    EXPECT_TRUE(std::ranges::equal(CM_ClusterPVS(NO_CLUSTER), CM_ClusterPVS(0)));
}

TEST_F(Query, BoxesFindTheirLeafsAndBrushes) {
    Load(Scatter_Scene(200, 1));
    uint32_t seed = 2;
    for (int i = 0; i < 300; ++i) {
        const vector3_t center = Scatter_Point(seed, Scatter_Space(200));
        const bounds_t box = Bounds_Widened({center, center}, 60);
        // Room for every leaf of the map, so the list cannot be cut short.
        std::vector<int> leafs(cm.leafs.size());
        const boxLeafs_t found = CM_BoxLeafnums(box, leafs);
        leafs.resize(found.count);
        // Even with no room for a list, the last leaf must be reported.
        EXPECT_EQ(CM_BoxLeafnums(box, {}).lastLeaf, found.lastLeaf);

        const vector3_t inside = Scatter_Point(seed, box);
        EXPECT_THAT(leafs, testing::Contains(CM_PointLeafnum(inside)));
        // Handle 0 goes through the tree and handle 1 tests the brushes of a model, and both must
        // agree.
        EXPECT_EQ(CM_PointContents(inside, 0), CM_PointContents(inside, 1));
    }

    Load(mapScene_t{.world = {{Scene_Box({{0, 0, 0}, {8, 8, 8}})}}});
    const clipBrush_t* brushes[2];
    EXPECT_EQ(CM_BoxBrushList({{7, 0, 0}, {9, 8, 8}}, brushes), 1);
    // Touching the brush's face at x = 8 is not enough to be listed.
    EXPECT_EQ(CM_BoxBrushList({{8, 0, 0}, {9, 8, 8}}, brushes), 0);
}

// Deliberate, see docs/choices.md: handle 254 tests the current capsule.
TEST_F(Query, ContentsOfMovedModels) {
    Load(mapScene_t{.entities = {{.model = {{Scene_Box({{0, -4, -4}, {64, 4, 4}})}}}}});
    const vector3_t origin = {100, 0, 0};
    const vector3_t turned = {0, 90, 0};
    // Turned by 90 degrees, the model's long side points along +y. This point is (0, 60, 0) from
    // the origin, or (60, 0, 0) in the model's axes, which is inside; the next one becomes (0,
    // -60, 0) and is outside.
    EXPECT_EQ(CM_TransformedPointContents({100, 60, 0}, 1, origin, turned), CONTENTS_SOLID);
    EXPECT_EQ(CM_TransformedPointContents({160, 0, 0}, 1, origin, turned), 0);
    EXPECT_EQ(CM_PointContents({64, 0, 0}, 1), CONTENTS_SOLID);
    EXPECT_EQ(CM_PointContents({64.2f, 0, 0}, 1), 0);

    const clipHandle_t box = CM_TempBoxModel({{0, -4, -4}, {64, 4, 4}}, false);
    // The temporary box ignores the angles, so the point that missed the turned model is inside
    // here.
    EXPECT_EQ(CM_TransformedPointContents({160, 0, 0}, box, origin, turned), CONTENTS_BODY);

    const clipHandle_t capsule = CM_TempBoxModel(PLAYER, true);
    // The upper sphere has its centre at z = 13 and a radius of 15. The first point is 14 away
    // from it; the second is 19.8 away, so it is outside, though a box would hold it. The third
    // would lie in the temporary box made before, which the capsule has replaced.
    EXPECT_EQ(CM_PointContents({0, 0, 27}, capsule), CONTENTS_BODY);
    EXPECT_EQ(CM_PointContents({14, 0, 27}, capsule), 0);
    EXPECT_EQ(CM_PointContents({60, 0, 0}, capsule), 0);
}

class Areas : public CollisionTest {
protected:
    void LoadAreas(int count) {
        mapLumps_t map = MapWriter_Compile({});
        // The highest area number in any leaf sets the number of areas, so one leaf is enough.
        map.leafs[0].area = count - 1;
        Load(map);
    }
};

TEST_F(Areas, FloodsEqualUnionFind) {
    constexpr int COUNT = 40;
    LoadAreas(COUNT);
    // Seeded by default, so each run takes the same steps.
    std::mt19937 random;
    std::vector<std::pair<int, int>> open;
    for (int step = 0; step < 300; ++step) {
        if (open.size() > 30 || (!open.empty() && random() % 3 == 0)) {
            // The chosen portal moves to the end, where it can be removed cheaply. It is closed
            // with its two areas in the other order than when it was opened, which must make no
            // difference. The same pair may be open several times and stays joined until the last
            // one closes.
            std::swap(open[random() % open.size()], open.back());
            CM_AdjustAreaPortalState(open.back().second, open.back().first, false);
            open.pop_back();
        } else {
            open.push_back({random() % COUNT, random() % COUNT});
            CM_AdjustAreaPortalState(open.back().first, open.back().second, true);
        }

        std::array<int, COUNT> group;
        std::iota(group.begin(), group.end(), 0);
        // Each open portal gives all members of one group the label of the other. The `int{}`
        // copies are needed because `std::replace` takes references, and a label inside the array
        // would change halfway through.
        for (const auto& [a, b] : open) std::replace(group.begin(), group.end(), int{group[a]}, int{group[b]});

        const int area = step % COUNT;
        std::array<uint8_t, 32> bits = {};
        ASSERT_EQ(CM_WriteAreaBits(bits, area), COUNT / 8);
        for (int other = 0; other < COUNT; ++other) {
            ASSERT_EQ(CM_AreasConnected(area, other), group[area] == group[other]);
            // Area 13, for instance, is bit 5 of byte 1.
            ASSERT_EQ(bits[other / 8] >> other % 8 & 1, group[area] == group[other]);
        }
    }
}

// Deliberate, see docs/choices.md: the area mask is written only inside the buffer given.
TEST_F(Areas, BadNumbersAndFullMasks) {
    LoadAreas(300);
    std::vector<uint8_t> bits(32);
    // 300 areas would need 38 bytes, but the buffer ends the mask at 32. Area 299 is joined only
    // to itself, and its bit would be in byte 37, so nothing is set.
    EXPECT_EQ(CM_WriteAreaBits(bits, 299), 32);
    EXPECT_EQ(CM_WriteAreaBits(bits, 300), 32);
    EXPECT_THAT(bits, testing::Each(0));
    // No area means that everything is shown, so every bit is set.
    CM_WriteAreaBits(bits, NO_AREA);
    EXPECT_THAT(bits, testing::Each(0xff));

    EXPECT_FALSE(CM_AreasConnected(NO_AREA, 0));
    EXPECT_EQ(Test_ErrorOf([] { CM_AreasConnected(0, 300); }), "area >= cm.numAreas");
    EXPECT_EQ(Test_ErrorOf([] { CM_AdjustAreaPortalState(0, 1, false); }),
              "CM_AdjustAreaPortalState: negative reference count");
    Cvar_Set("cm_noAreas", "1");
    // With areas switched off the answer comes before the numbers are checked, so 300 raises no
    // error.
    EXPECT_TRUE(CM_AreasConnected(NO_AREA, 300));
}

}  // namespace
