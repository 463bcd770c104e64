/*
 * Checks which map files the loader takes, how it refuses the others, and what is left in memory
 * afterwards. Most tests copy the compiled course, break one thing in the copy and compare the
 * error text, where "no error" means that nothing was raised. Tables of `damage_t` pair each break
 * with its message. Loading for collision and reading for drawing are checked apart, since each
 * refuses faults that the other lets pass.
 */
#include "base/hash.h"
#include "collision/fixture.h"
#include "common/cvar.h"
#include "course/course.h"
#include "formats/map_file.h"

namespace {

using MapLoad = CollisionTest;
using testing::HasSubstr;

// Compiled on the first call and shared by all later ones, so a test has to copy it before
// changing anything.
const mapLumps_t& Course() {
    static const mapLumps_t lumps = MapWriter_Compile(Course_Scene());
    return lumps;
}

// `message` need only be a part of the error text. `apply` is a plain function pointer, so the
// lambdas in the tables cannot capture anything.
struct damage_t {
    const char* message;
    void (*apply)(mapLumps_t& map);
};

// Each node's first child is the next node and its second is a leaf, as negative children are. The
// last node has two leafs, so the chain is MAX_MAP_TREE_DEPTH + 1 nodes deep, one more than the
// limit, and otherwise a proper tree.
void MakeChain(mapLumps_t& map) {
    map.nodes.clear();
    for (int i = 1; i <= MAX_MAP_TREE_DEPTH; ++i) map.nodes.push_back({0, {i, -1}});
    map.nodes.push_back({0, {-1, -1}});
}

TEST_F(MapLoad, ClientSharesTheMapOfTheServerOnly) {
    const std::vector<uint8_t> file = MapWriter_Serialize(Course());
    const int32_t checksum = Load(file);
    EXPECT_EQ(checksum, static_cast<int32_t>(Com_BlockChecksum(file)));
    EXPECT_EQ(CM_EntityString(), Course().entityText);

    // The file is now no map at all, so getting the old checksum back proves that the client load
    // used the map in memory. The server load after it reads the file and fails.
    core.AddFile(TEST_MAP, "gone");
    EXPECT_EQ(CM_LoadMap(TEST_MAP, true), checksum);
    EXPECT_THAT(Test_ErrorOf([] { CM_LoadMap(TEST_MAP, false); }), HasSubstr("truncated header"));

    core.AddFile(TEST_MAP, file);
    // This map was loaded by a client, and the next client load must not reuse it: it reads the
    // changed file and fails.
    CM_LoadMap(TEST_MAP, true);
    core.AddFile(TEST_MAP, "gone");
    EXPECT_THAT(Test_ErrorOf([] { CM_LoadMap(TEST_MAP, true); }), HasSubstr("truncated header"));
    EXPECT_EQ(Test_ErrorOf([] { CM_LoadMap("none", true); }), "CM_LoadMap: couldn't load none");
}

TEST_F(MapLoad, RefusesBadHeaders) {
    const std::vector<uint8_t> sound = MapWriter_Serialize(Course());
    // Each call changes the header of a fresh copy, so the faults never add up.
    const auto errorWith = [&](void (*change)(worldHeader_t&)) {
        std::vector<uint8_t> file = sound;
        auto header = Bytes_Load<worldHeader_t>(file.data());
        change(header);
        Bytes_Store(file.data(), header);
        return Test_ErrorOf([&] { Load(file); });
    };

    EXPECT_THAT(errorWith([](auto& h) { h.version = 47; }), HasSubstr("wrong version number (47 should be 48)"));
    EXPECT_THAT(errorWith([](auto& h) { ++h.lumps[LUMP_VISIBILITY].length; }), HasSubstr("wrong lump[16] size/offset"));
    // Added in 32 bits, these two would wrap round to -2 and seem to lie within the file, so the
    // check must not overflow.
    EXPECT_THAT(errorWith([](auto& h) {
                    h.lumps[3] = {INT32_MAX, INT32_MAX};
                }),
                HasSubstr("wrong lump[3] size/offset"));
    // One byte less leaves a length that is no whole number of planes.
    EXPECT_EQ(errorWith([](auto& h) { --h.lumps[LUMP_PLANES].length; }), "CMod_LoadPlanes: funny lump size");
}

TEST_F(MapLoad, RefusesWhatWouldLeadOutsideItsArrays) {
    // Some values are picked to slip past careless arithmetic: a patch of 0x10000 by 0x10000 has
    // 2^32 points, which is 0 in 32 bits. Of the two maps that form no tree, one leads from node 1
    // back to the root, and the other reaches node 1 twice.
    const damage_t damages[] = {
        {"CMod_LoadNodes: map has no nodes", [](auto& m) { m.nodes.clear(); }},
        {"CMod_LoadBrushes: bad shaderNum: -1", [](auto& m) { m.brushes[0].shader = -1; }},
        {"CMod_LoadBrushSides: bad shaderNum: 99", [](auto& m) { m.brushSides[0].shader = 99; }},
        {"MAX_SUBMODELS exceeded", [](auto& m) { m.submodels.resize(257); }},
        {"MAX_PATCH_VERTS", [](auto& m) { m.surfaces[0].patchWidth = m.surfaces[0].patchHeight = 0x10000; }},
        {"patch with bad vertexes", [](auto& m) { m.vertexes.pop_back(); }},
        {"side with a bad plane", [](auto& m) { m.brushSides[0].plane = 9999; }},
        {"brush with bad sides", [](auto& m) { m.brushes[1].sides.count = INT32_MAX; }},
        {"leaf with bad brushes",
         [](auto& m) {
             m.leafs[0].leafBrushes = {-1, 1};
         }},
        {"bad leaf surface", [](auto& m) { m.leafSurfaces[0] = 1; }},
        {"submodel with bad brushes", [](auto& m) { ++m.submodels.back().brushes.count; }},
        {"bad area number", [](auto& m) { m.leafs[0].area = 0xffff; }},
        {"bad visibility data", [](auto& m) { m.visibility.pop_back(); }},
        {"bad visibility data", [](auto& m) { m.leafs[0].cluster = 5000; }},
        {"node with a bad child", [](auto& m) { m.nodes[0].children[0] = INT32_MIN; }},
        {"form no tree", [](auto& m) { m.nodes[1].children[0] = 0; }},
        {"form no tree", [](auto& m) { m.nodes[0].children[0] = m.nodes[0].children[1] = 1; }},
        {"too deep a tree", MakeChain},
    };

    for (const damage_t& damage : damages) {
        mapLumps_t map = Course();
        damage.apply(map);
        EXPECT_THAT(Test_ErrorOf([&] { Load(map); }), HasSubstr(damage.message));
        // A load that fails must not leave models behind, neither its own nor those of an earlier
        // map.
        EXPECT_EQ(CM_NumInlineModels(), 0);
    }
}

TEST_F(MapLoad, DrawingIsRefusedForItsOwnFaults) {
    const damage_t damages[] = {
        {"Bad surfaceType 0", [](auto& m) { m.surfaces.push_back({}); }},
        {"ShaderForShaderNum: bad num 99",
         [](auto& m) {
             m.surfaces.push_back({99, 0, MAPSURF_FLARE});
         }},
        {"fog brushNumber out of range",
         [](auto& m) {
             m.fogs.push_back({"fog", -1});
         }},
        {"surface with bad indexes",
         [](auto& m) {
             m.surfaces.push_back({0, 0, MAPSURF_PLANAR, {0, 3}, {0, 3}});
         }},
        {"Bad index in triangle surface",
         [](auto& m) {
             // The surface has three vertexes, numbered 0 to 2, so index 3 is the first one
             // outside.
             m.indexes = {0, 1, 3};
             m.surfaces.push_back({0, 0, MAPSURF_TRIANGLES, {0, 3}, {0, 3}});
         }},
    };

    for (const damage_t& damage : damages) {
        mapLumps_t map = Course();
        damage.apply(map);
        EXPECT_THAT(Test_ErrorOf([&] { Map_Read(MapWriter_Serialize(map), "m", MAP_FOR_DRAWING); }),
                    HasSubstr(damage.message));
        // The same damaged map must still load for collision, which does not look at these parts.
        EXPECT_EQ(Test_ErrorOf([&] { Load(map); }), "no error");
    }
    // Reading for drawing accepts a map with nothing in it, while a collision load insists on
    // nodes.
    EXPECT_EQ(Test_ErrorOf([] { Map_Read(MapWriter_Serialize({}), "m", MAP_FOR_DRAWING); }), "no error");
}

// Deliberate, see docs/choices.md: a brush of fewer than six sides is inert.
TEST_F(MapLoad, RepairsLeafBrushesAndIgnoresBrushesWithoutBounds) {
    mapLumps_t map = MapWriter_Compile({.world = {{Scene_Box(PLAYER)}}});
    // The bad entry is replaced by brush 0, which is the box round the origin, so the trace below
    // still starts in solid.
    map.leafBrushes[0] = -1;
    Cvar_Set("developer", "1");
    Load(map);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("[0] invalid leaf brush ffffffff"));
    EXPECT_TRUE(TraceWorld({}, {}).allsolid);

    // The leaf still refers to this brush, but with five sides it stops nothing, neither a point
    // inside it nor one passing through.
    map.brushes[0].sides.count = 5;
    Load(map);
    EXPECT_FALSE(TraceWorld({}, {}).startsolid);
    EXPECT_EQ(TraceWorld({-99, 0, 0}, {}).fraction, 1);
}

// Deliberate, see docs/choices.md: the temporary box works without a map.
TEST_F(MapLoad, HandlesAreCheckedWithAndWithoutAMap) {
    EXPECT_EQ(CM_ModelBounds(CM_TempBoxModel(PLAYER, false)).maxs, PLAYER.maxs);
    // With no map loaded the result stays zeroed, so `endpos` is the origin and not the end asked
    // for.
    EXPECT_EQ(TraceWorld({1, 2, 3}, {4, 5, 6}).endpos, vector3_t{});
    EXPECT_EQ(CM_BoxLeafnums(PLAYER, {}).count, 0);
    EXPECT_TRUE(CM_ClusterPVS(0).empty());

    Load(Course());
    EXPECT_EQ(CM_ModelBounds(CM_InlineModel(1)).mins, (vector3_t{1671, -65, -1}));
    // The course has models 0 to 3. Handle 200 lies between that count and the limit of 256, and
    // 300 lies beyond both, which gives a different message.
    EXPECT_EQ(Test_ErrorOf([] { CM_InlineModel(4); }), "CM_InlineModel: bad number");
    EXPECT_EQ(Test_ErrorOf([] { CM_ModelBounds(200); }), "CM_ClipHandleToModel: bad handle 4 < 200 < 256");
    EXPECT_EQ(Test_ErrorOf([] { CM_ModelBounds(300); }), "CM_ClipHandleToModel: bad handle 300");
}

// Deliberate, see docs/choices.md: a map that fails to load leaves no map, never half of one.
TEST_F(MapLoad, AFailedLoadLeavesNoMapBehind) {
    // A sound map is loaded first, so that anything kept from it would show up after the failure.
    Load(Course());
    mapLumps_t damaged = Course();
    damaged.brushSides[0].shader = 99;
    EXPECT_THAT(Test_ErrorOf([&] { Load(damaged); }), HasSubstr("bad shaderNum: 99"));
    EXPECT_STREQ(CM_EntityString(), "");
    EXPECT_EQ(TraceWorld({1, 2, 3}, {4, 5, 6}).endpos, vector3_t{});
}

}  // namespace
