/*
 * Checks the server's area queries, sweeps, point contents and linking on entities that a puppet
 * module holds. Most boxes are placed with LinkBox, which fills in the module's record and links
 * it into the server's sectors; the test then asks the server about them. The random test has no
 * fixed answers and compares each query with a plain walk over all entities. A record changed
 * after linking keeps its place in the sectors until SV_LinkEntity runs again.
 */
#include "server/world.h"

#include <gmock/gmock.h>

#include <cmath>

#include "base/geometry.h"
#include "collision/collision.h"
#include "course/course.h"
#include "game_host/puppet.h"
#include "map_writer/scatter.h"
#include "server/state.h"

namespace {

using enum gameSyscall_t;

constexpr bounds_t BODY = {{-15, -15, -24}, {15, 15, 32}};

TEST(World, QueriesAgreeWithTestingEveryEntity) {
    constexpr int ENTITIES = 600;
    const bounds_t space = Scatter_Space(100);
    Puppet game{Scatter_Scene(100, 1)};

    uint32_t seed = 1;
    int entityHits = 0;
    for (int round = 0; round < 3000; ++round) {
        // 7 and 600 share no factor, so 3000 rounds reach every number five times, and a linked
        // one is moved. Round and number are multiples of 5 together, so those numbers are
        // unlinked again at once each time, while the others stay linked.
        sharedEntity_t& moved = game.LinkBox(round * 7 % ENTITIES, Scatter_Point(seed, space), BODY);
        if (round % 5 == 0) SV_UnlinkEntity(moved);

        const vector3_t start = Scatter_Point(seed, space);
        const bounds_t box = Bounds_Widened({start, start}, 80);
        const sweepClip_t sweep = {start, Scatter_Point(seed, box), BODY, MASK_BLOCKS_PLAYER};

        std::vector<int32_t> expected;
        float nearest = CM_BoxTrace(sweep.start, sweep.end, BODY, WORLD_MODEL_HANDLE, MASK_ALL, false).fraction;
        for (int number = 0; number < ENTITIES; ++number) {
            const entityShared_t& body = game.Entity(number).r;
            if (!body.linked) continue;
            if (Bounds_Intersect({body.absmin, body.absmax}, box)) expected.push_back(number);
            nearest = std::min(nearest, SV_TraceAgainstEntity(sweep, number).fraction);
        }

        std::vector<int32_t> found(ENTITIES);
        found.resize(SV_AreaEntities(box, found));
        // The query lists entities in the order of the sectors, the loop above by number.
        std::ranges::sort(found);
        ASSERT_EQ(found, expected);

        const trace_t trace = SV_Trace(sweep, ENTITY_NONE);
        ASSERT_EQ(trace.fraction, nearest);
        entityHits += trace.entityNum < ENTITY_WORLD;
    }
    // With few hits on entities, equal fractions would show little more than that the world stops
    // both.
    EXPECT_GT(entityHits, 500);
}

// A sector's own entities come before those of the sectors within it, the latest linked first; the bounds are those
// that the module holds at the time, and boxes that only touch count.
// Deliberate, see docs/choices.md: the bounds are read from the module's record at every query.
TEST(World, QueriesListInTreeOrderWithTheModulesBounds) {
    constexpr bounds_t SPACE = {{-4096, -4096, 0}, {4096, 4096, 256}};
    Puppet game{{.world = {{Scene_Box(SPACE)}}}};
    enum { INSIDE = 1, LATER_INSIDE, ACROSS_THE_MIDDLE };
    // The map is centred on 0 in x and y. The first two boxes lie wholly where both are positive,
    // while the third spans y from -15 to 15 and so belongs to a sector above theirs.
    game.LinkBox(INSIDE, {100, 100, 64}, BODY);
    game.LinkBox(LATER_INSIDE, {120, 100, 64}, BODY);
    game.LinkBox(ACROSS_THE_MIDDLE, {100, 0, 64}, BODY);

    const bounds_t box = {{0, -100, 0}, {300, 200, 200}};
    const auto found = [&] {
        std::vector<int32_t> numbers(8);
        numbers.resize(SV_AreaEntities(box, numbers));
        return numbers;
    };
    EXPECT_THAT(found(), testing::ElementsAre(ACROSS_THE_MIDDLE, LATER_INSIDE, INSIDE));

    // Changed without linking again. At x 300 the first only touches the query's box and is still
    // found; the next float above 300 is not. The same holds for z at 0 and the next float below
    // it.
    game.Entity(LATER_INSIDE).r.absmin.x = box.maxs.x;
    game.Entity(INSIDE).r.absmin.x = std::nextafter(box.maxs.x, INFINITY);
    game.Entity(ACROSS_THE_MIDDLE).r.absmax.z = box.mins.z;
    EXPECT_THAT(found(), testing::ElementsAre(ACROSS_THE_MIDDLE, LATER_INSIDE));
    game.Entity(ACROSS_THE_MIDDLE).r.absmax.z = std::nextafter(box.mins.z, -INFINITY);
    EXPECT_THAT(found(), testing::ElementsAre(LATER_INSIDE));
}

TEST(World, LinkingDescribesTheEntity) {
    Puppet game{Course_Scene()};
    const sharedEntity_t& runner = game.LinkBox(1, {64, 0, 32}, BODY);
    // Packs the height above the origin plus 32, the depth below it and half the width: 32 + 32,
    // 24 and 15.
    EXPECT_EQ(runner.s.solid, 64 << 16 | 24 << 8 | 15);
    // Linking widens the box by one unit each way: 64 - 15 - 1 is 48.
    EXPECT_EQ(runner.r.absmin, (vector3_t{48, -16, 7}));
    EXPECT_EQ(runner.r.linkcount, 1);

    // Through every room at a runner's height, in fewer leafs than an entity keeps.
    game.LinkBox(2, {}, {{0, -600, 0}, {2200, 300, 100}});
    EXPECT_EQ(sv.svEntities[2].numClusters, MAX_ENTITY_CLUSTERS);
    EXPECT_EQ(sv.svEntities[2].lastCluster, CM_NumClusters() - 1);

    sharedEntity_t& turned = game.LinkBox(3, {}, {{0, 0, 0}, {3, 4, 12}});
    turned.r.bmodel = true;
    turned.r.currentAngles.y = 45;
    SV_LinkEntity(turned);
    EXPECT_EQ(turned.s.solid, SOLID_BMODEL);
    // A turned brush model gets a cube that holds it at any angle: the corner (3, 4, 12) is 13
    // units from the origin, and one unit of margin makes 14.
    EXPECT_EQ(turned.r.absmin, (vector3_t{-14, -14, -14}));

    int32_t room[1];
    // Three entities touch this box but the array holds one, so the query returns 1 and prints a
    // message.
    EXPECT_EQ(SV_AreaEntities(Bounds_Widened({}, 99), room), 1);
    EXPECT_THAT(Test_TakeOutput(), testing::HasSubstr("SV_AreaEntities: MAXCOUNT"));
}

TEST(World, SweepPassesItsOwnKin) {
    Puppet game{Course_Scene()};
    enum { SHOOTER = 1, SHOT, OTHER_SHOT, STRANGER };
    for (const int number : {SHOOTER, SHOT, OTHER_SHOT, STRANGER}) game.LinkBox(number, {64.0f * number, 0, 64}, BODY);
    game.Entity(SHOT).r.ownerNum = game.Entity(OTHER_SHOT).r.ownerNum = SHOOTER;
    const auto hit = [](int pass, int32_t mask = MASK_ALL) {
        return SV_Trace({{8, 0, 64}, {900, 0, 64}, {}, mask}, pass).entityNum;
    };

    // Passing the shooter also passes the shots it owns, at x 128 and 192, which leaves the
    // stranger at 256.
    EXPECT_EQ(hit(SHOOTER), STRANGER);
    EXPECT_EQ(hit(ENTITY_NONE, CONTENTS_SOLID), ENTITY_WORLD);
    for (const int nobody : {ENTITY_NONE, -1, INT32_MAX}) EXPECT_EQ(hit(nobody), SHOOTER);
    SV_UnlinkEntity(game.Entity(SHOOTER));
    EXPECT_EQ(hit(SHOT), STRANGER);

    const trace_t leaving = SV_Trace({{128, 0, 64}, {900, 0, 64}, {}, MASK_ALL}, ENTITY_NONE);
    EXPECT_TRUE(leaving.startsolid && !leaving.allsolid);
    // The sweep starts inside the shot at 128 and leaves it; the entity reported is the one that
    // stops it afterwards.
    EXPECT_EQ(leaving.entityNum, OTHER_SHOT);
    EXPECT_EQ(SV_PointContents({128, 0, 64}, ENTITY_NONE), CONTENTS_BODY);
    EXPECT_EQ(SV_PointContents({128, 0, 64}, SHOT), 0);
}

TEST(World, DoorStopsSweepsAndItsPortalStopsSight) {
    Puppet game{Course_Scene()};
    constexpr int DOOR = 70;
    const int32_t door = Puppet::EntityAddress(DOOR);
    game.Entity(DOOR).s.number = DOOR;
    game.Call(trap_SetBrushModel, {door, game.Put("*1")});

    const int32_t before = game.Put(vector3_t{1600, 0, 64});
    const int32_t behind = game.Put(vector3_t{1800, 0, 64});
    const int32_t trace = game.Put(trace_t{});
    game.Call(trap_Trace, {trace, before, 0, 0, behind, ENTITY_NONE, CONTENTS_SOLID});
    EXPECT_EQ(game.At<trace_t>(trace).entityNum, DOOR);
    // The sweep stops an eighth of a unit before the door's face at x 1672.
    EXPECT_FLOAT_EQ(game.At<trace_t>(trace).endpos.x, 1671.875f);
    EXPECT_EQ(game.Call(trap_EntityContact, {before, behind, door}), 1);
    EXPECT_EQ(game.Call(trap_EntityContact, {before, before, door}), 0);

    EXPECT_EQ(game.Call(trap_InPVS, {before, behind}), 0);
    EXPECT_EQ(game.Call(trap_InPVSIgnorePortals, {before, behind}), 1);
    game.Call(trap_AdjustAreaPortalState, {door, true});
    EXPECT_EQ(game.Call(trap_InPVS, {before, behind}), 1);
    EXPECT_EQ(game.Call(trap_InPVSIgnorePortals, {before, game.Put(vector3_t{0, 0, -8})}), 0);
}

}  // namespace
