/*
 * Checks the bots' area world against the collision model of the same map, and then the handling
 * of entities, reachabilities and area files. The fixture builds the map and reads its area file
 * before a test body runs, and the tests work on that one global world. Random points are drawn
 * from a fixed seed, so a failure can be repeated. The last test replaces the loaded world with
 * damaged ones and expects lookups to find nothing afterwards.
 */
#include <gmock/gmock.h>

#include "base/geometry.h"
#include "base/random.h"
#include "botlib/aas/area_file.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/reach/store.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/services.h"
#include "collision/collision.h"
#include "course/course.h"
#include "navigation/test_world.h"

using testing::HasSubstr;

namespace {

// Bots are players, and so are stopped by player clips.
constexpr int32_t PLAYER_SOLID = CONTENTS_SOLID | CONTENTS_PLAYERCLIP;

// Patches become boxes for bots, so the two worlds are compared without them.
mapScene_t CourseWithoutCurves() {
    mapScene_t scene = Course_Scene();
    scene.world.patches.clear();
    scene.hasVisibility = false;
    return scene;
}

// The world member is built before SetUp reads the area file from it. If reading fails, the fatal
// assertion keeps the test body from running, and the library's output tells why.
struct Areas : testing::Test {
    TestWorld world{CourseWithoutCurves()};
    uint32_t seed = 1;

    void SetUp() override { ASSERT_EQ(AAS_ReadAreaFile("maps/test.aas"), BOTLIB_ERR_NONE) << Test_TakeOutput(); }

    vector3_t PointInARoom() {
        const std::vector<bounds_t> rooms = Course_Rooms();
        const bounds_t room = rooms[(Rand_Next(seed) >> 16) % rooms.size()];
        vector3_t point;
        // The small addition to the fraction keeps a draw of 0 from putting the point exactly on
        // the room's lower wall.
        for (int i = 0; i < 3; ++i)
            point[i] = room.mins[i] + (room.maxs[i] - room.mins[i]) * (Rand_Float(seed) + 1e-5f);
        return point;
    }
};

TEST_F(Areas, LieExactlyWhereThePlayerFits) {
    for (int i = 0; i < 5000; ++i) {
        const vector3_t point = PointInARoom();
        const int area = AAS_PointAreaNum(point);
        for (const int presence : {PRESENCETYPE_STAND, PRESENCETYPE_CROUCH}) {
            // A trace from a point to itself moves nothing, so startsolid alone tells whether the
            // box of this presence fits there.
            const bool fits =
                !CM_BoxTrace(point, point, AAS_PresenceTypeBoundingBox(presence), 0, PLAYER_SOLID, false).startsolid;
            ASSERT_EQ((AAS_PresenceAtPoint(point) & presence) != 0, fits)
                << point.x << ' ' << point.y << ' ' << point.z;
        }
        // Area 0 means that the point lies in no area, so there are no settings or faces to look
        // at.
        if (area == 0) continue;

        EXPECT_EQ((aas.settings[area].contents & AREACF_WATER) != 0,
                  (CM_PointContents(point, 0) & CONTENTS_WATER) != 0);
        // The planes of an area's faces look inwards, so a point inside is in front of them, give
        // or take a hundredth of a unit.
        for (const int32_t face : AAS_FacesOf(area)) ASSERT_GT(AAS_FacePlane(face).DistanceTo(point), -0.01f);
    }
}

TEST_F(Areas, FacesAreClosedAndRunClockwise) {
    for (int number = 1; number < std::ssize(aas.faces); ++number) {
        const auto edges = AAS_EdgesOf(aas.faces[number]);
        vector3_t middle = {};
        for (size_t i = 0; i < edges.size(); ++i) {
            // The remainder leads from the last edge back to the first. Neighbouring edges must
            // share the very same vertex, without tolerance.
            ASSERT_EQ(AAS_Edge(edges[i]).end, AAS_Edge(edges[(i + 1) % edges.size()]).start);
            // The average of the corners lies inside a convex face. The check below therefore
            // fails if the edges run the wrong way round.
            middle += AAS_Edge(edges[i]).start / static_cast<float>(edges.size());
        }
        ASSERT_TRUE(AAS_PointWithinFace(number, middle, 0.1f));
    }
}

TEST_F(Areas, TracesEndWhereTheCollisionModelSays) {
    for (int i = 0; i < 2000; ++i) {
        const vector3_t start = PointInARoom();
        const vector3_t end = PointInARoom();
        const trace_t expected = CM_BoxTrace(start, end, STAND_BOX, 0, PLAYER_SOLID, false);
        const aas_box_trace_t trace = AAS_TraceBoundingBox(start, end, PRESENCETYPE_STAND, AAS_IGNORE_ENTITIES);
        ASSERT_EQ(trace.startSolid != 0, expected.startsolid != 0);
        // A trace that starts in solid or cannot move at all has no useful end to compare.
        if (trace.startSolid || expected.fraction == 0) continue;

        // The ends are compared only along the normal of the plane that was hit, where half a unit
        // of difference is allowed.
        EXPECT_LT(std::fabs(Vec3_Dot(trace.endPosition - expected.endpos, expected.plane.normal)), 0.5f) << i;

        int32_t crossed[64];
        // The first and the last area crossed must be those that contain the two ends of the
        // trace.
        const int count = AAS_TraceAreas(start, trace.endPosition, crossed);
        EXPECT_EQ(std::pair(crossed[0], crossed[count - 1]),
                  std::pair(AAS_PointAreaNum(start), AAS_PointAreaNum(trace.endPosition)));
    }
}

// Deliberate, see docs/choices.md: an entity back at the same origin is linked again.
TEST_F(Areas, AnEntityStopsTracesOnlyWhileItIsUpdated) {
    constexpr int DOOR = 1;
    // Traces a standing player through the place of the door and returns the number of the entity
    // that stops it, or 0 if none does.
    const auto blocker = [] {
        return AAS_TraceBoundingBox({1600, 0, 30}, {1800, 0, 30}, PRESENCETYPE_STAND, 0).entity;
    };
    const bot_entity_update_t door = {.details = {.solid = BOT_SOLID_MODEL, .modelIndex = DOOR}};
    AAS_SetupEntities(8);
    AAS_SetupAreaEntityLists();

    // The second round sends the same update again. It fails if an unchanged origin is taken as a
    // reason not to link the door, since the first round has unlinked it.
    for (int round = 0; round < 2; ++round) {
        AAS_UpdateEntity(DOOR, &door);
        EXPECT_EQ(std::pair(blocker(), AAS_NextValidEntity(0)), std::pair(DOOR, DOOR));
        // No update comes between marking and unlinking, so the door counts as stale and leaves
        // the area lists.
        AAS_MarkEntitiesStale();
        AAS_UnlinkStaleEntities();
        EXPECT_EQ(blocker(), 0);
    }

    AAS_LoadMapEntities();
    EXPECT_STREQ(AAS_BSPEntityKeyValue(AAS_BSPEntityNext(1), "classname"), "runner_start");
    // A missing or malformed key makes value() throw, which fails the test too.
    EXPECT_EQ(AAS_BSPEntityKeyVector(2, "origin").value().z, 25);
}

TEST_F(Areas, TheStoreOfReachabilitiesTellsOnceWhenItIsFull) {
    AAS_ReachHeapSetup();
    Test_TakeOutput();
    // Fills the store to its last place from a single area, so the limit is on the total. The next
    // request must fail with exactly one message.
    for (int i = 0; i < MAX_REACHABILITIES; ++i) ASSERT_TRUE(AAS_ReachCreate(1, {.area = 2}));
    EXPECT_FALSE(AAS_ReachCreate(1, {.area = 2}));
    EXPECT_EQ(Test_TakeOutput(), "^1Fatal: AAS_MAX_REACHABILITYSIZE\n");
    AAS_ReachHeapFree();
}

TEST_F(Areas, TheFileIsWrittenBackAndDamageIsRefused) {
    const auto write = bot_services.fileWrite;
    // Reports only half of the bytes as written, as a full disk might, and the writer must notice.
    // The real service is put back before the assertions that can end the test.
    bot_services.fileWrite = [](std::span<const uint8_t> bytes, fileHandle_t) {
        return static_cast<int>(bytes.size()) / 2;
    };
    EXPECT_FALSE(AAS_WriteAreaFile("maps/full.aas"));
    bot_services.fileWrite = write;
    ASSERT_TRUE(AAS_WriteAreaFile("maps/copy.aas"));
    ASSERT_EQ(AAS_ReadAreaFile("maps/copy.aas"), BOTLIB_ERR_NONE);
    const std::vector<uint8_t> sound = AreaWriter_Serialize(world.lumps, world.map);
    EXPECT_EQ(AAS_Serialize(aas, AAS_VERSION_PLAIN, aas.mapChecksum), sound);
    // One byte short must already be refused as a damaged lump.
    EXPECT_EQ(AAS_ReadAreaBytes(std::span{sound}.first(sound.size() - 1), "cut"), BOTLIB_ERR_AASLUMP);
    EXPECT_EQ(AAS_ReadAreaBytes(AreaWriter_Serialize(world.lumps, {}), "old"), BOTLIB_ERR_AASVERSION);

    // Each entry spoils one lump. A child that names the root would make a walk down the tree run
    // in circles, INT32_MIN cannot be negated, and adding INT32_MAX to an edge index can overflow.
    const std::pair<void (*)(areaLumps_t&), const char*> damages[] = {
        {[](areaLumps_t& lumps) { lumps.nodes.back().front = AAS_ROOT_NODE; }, "a bad tree"},
        {[](areaLumps_t& lumps) { lumps.faceIndex[0] = INT32_MIN; }, "a bad face reference"},
        {[](areaLumps_t& lumps) { lumps.faces[1].edgeCount = INT32_MAX; }, "a bad face"},
        {[](areaLumps_t& lumps) { lumps.settings.pop_back(); }, "bad area settings"},
        {[](areaLumps_t& lumps) { lumps.planes.pop_back(); }, "a bad plane"},
    };
    for (const auto& [damage, message] : damages) {
        // Starts from a fresh copy, so that the damages do not add up.
        areaLumps_t lumps = world.lumps;
        damage(lumps);
        EXPECT_EQ(AAS_ReadAreaBytes(AreaWriter_Serialize(lumps, world.map), "damaged"), BOTLIB_ERR_AASLUMP);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message));
        EXPECT_EQ(AAS_PointAreaNum({64, 0, 30}), 0);
    }
}

}  // namespace
