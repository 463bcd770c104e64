// Reads a map for both of its uses, then asks it everything.
#include <array>

#include "base/geometry.h"
#include "collision/collision.h"
#include "common/hunk.h"
#include "course/course.h"
#include "formats/map_file.h"
#include "fuzz/fuzzer.h"
#include "map_writer/map_writer.h"
#include "map_writer/scatter.h"
#include "support/test_core.h"

namespace {

constexpr int ROUNDS = 24;
constexpr bounds_t SPACE = {{-100, -200, -100}, {400, 300, 200}};

void AskAround(vector3_t start, vector3_t end, int round) {
    // The rounds go through three shapes: 0 is a point, 1 a box widened by 16, and 2 a capsule of
    // that size.
    const bounds_t box = Bounds_Widened({}, round % 3 == 0 ? 0 : 16);
    const bool capsule = round % 3 == 2;
    // The remainder keeps the number in range for maps with fewer models than rounds.
    const clipHandle_t model = CM_InlineModel(round % CM_NumInlineModels());
    CM_BoxTrace(start, end, box, WORLD_MODEL_HANDLE, MASK_ALL, capsule);
    // A trace without movement, which tests the position alone.
    CM_BoxTrace(start, start, box, WORLD_MODEL_HANDLE, MASK_ALL, capsule);
    CM_TransformedBoxTrace(start, end, box, model, MASK_ALL, {}, end, capsule);
    CM_PointContents(start, model);

    std::array<int, 8> leafs;
    const int near = CM_PointLeafnum(start);
    const int far = CM_BoxLeafnums(Bounds_Widened({end, end}, 64), leafs).lastLeaf;
    CM_RowSeesCluster(CM_ClusterPVS(CM_LeafCluster(near)), CM_LeafCluster(far));

    std::array<uint8_t, 32> areaBits = {};
    // Done in the first round only, so the area bits of all later rounds are written with this
    // change in place.
    if (round == 0) CM_AdjustAreaPortalState(CM_LeafArea(near), CM_LeafArea(far), true);
    CM_WriteAreaBits(areaBits, CM_LeafArea(near));
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    mapScene_t small = Scatter_Scene(3, 1);
    // Both the world and the first entity's model get patches, so curved surfaces are reached
    // through either.
    small.world.patches = small.entities[0].model.patches = Course_Scene().world.patches;
    return {MapWriter_Write(small), MapWriter_Write(Course_Scene())};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static const TestCore core;
    // Caught on its own, so a map refused for drawing is still tried for collision.
    Test_Catch([&] { Map_Read(input, "fuzz", MAP_FOR_DRAWING); });

    core.AddFile("fuzz.bsp", input);
    Test_Catch([] {
        CM_LoadMap("fuzz.bsp", false);
        uint32_t seed = 1;
        for (int round = 0; round < ROUNDS; ++round) {
            // The start is drawn in a statement of its own: both draws advance the seed, and the
            // order in which arguments are evaluated is not fixed.
            const vector3_t start = Scatter_Point(seed, SPACE);
            AskAround(start, Scatter_Point(seed, SPACE), round);
        }
    });

    // The map is let go before the hunk memory is cleared.
    CM_ClearMap();
    Hunk_Clear();
    Test_TakeOutput();
}
