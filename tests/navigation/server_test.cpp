// The library as the real server runs it for a game module: a bare area file is completed, written and read again.
#include <gmock/gmock.h>

#include <bit>

#include "area_writer/area_writer.h"
#include "botlib/aas/area_file.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/world.h"
#include "common/cvar.h"
#include "filesystem/files.h"
#include "game_host/puppet.h"
#include "map_writer/map_writer.h"
#include "navigation/test_world.h"

using testing::HasSubstr;

namespace {

constexpr int ANY_TRAVEL = -1;

struct ServerNavigation : testing::Test {
    const mapScene_t scene = Test_MazeScene(3, 1);
    Puppet game{scene};
    float time = 0;

    void SetUp() override {
        // The library sets up only with a weapon and an item configuration.
        FS_WriteFile("botfiles/weapons.c", {});
        FS_WriteFile("botfiles/items.c", {});
        Cvar_Set("bot_enable", "1");
        game.StartMap();
        ASSERT_EQ(game.Call(gameSyscall_t::trap_BotLibSetup), BOTLIB_ERR_NONE) << Test_TakeOutput();
        FS_WriteFile("maps/test.aas", AreaWriter_Serialize(AreaWriter_Compile(scene), MapWriter_Write(scene)));
    }

    // As the game module does it: the map's checksum, then the map, then frames until routes can be asked for.
    std::string LoadMap() {
        std::array<char, 16> checksum = {};
        Cvar_CopyStringValue("sv_mapChecksum", checksum);
        game.Call(gameSyscall_t::trap_BotLibSetVariable, {game.Put("sv_mapChecksum"), game.Put(checksum)});
        EXPECT_EQ(game.Call(gameSyscall_t::trap_BotLoadMap, {game.Put("test")}), BOTLIB_ERR_NONE);
        for (int frame = 0; frame < 100 && !aas.initialized; ++frame) {
            time += 0.05f;
            game.Call(gameSyscall_t::trap_BotStartFrame, {std::bit_cast<int32_t>(time)});
        }
        return Test_TakeOutput();
    }

    static std::vector<int> AllTimes() {
        std::vector<int> times;
        for (int start = 1; start < AAS_AreaCount(); ++start) {
            for (int goal = 1; goal < AAS_AreaCount(); ++goal)
                times.push_back(AAS_GoalAreaTravelTime(start, std::nullopt, goal, ANY_TRAVEL));
        }
        return times;
    }
};

TEST_F(ServerNavigation, CompletesABareFileWhichThenReloadsWithTheSameTimes) {
    const std::string first = LoadMap();
    EXPECT_THAT(first, AllOf(HasSubstr("calculating reachability"), HasSubstr("maps/test.aas written successfully"),
                             HasSubstr("AAS initialized.")));
    ASSERT_TRUE(aas.initialized);
    const std::vector<int> computed = AllTimes();
    EXPECT_GT(std::ranges::count_if(computed, [](int t) { return t > 1; }), 0);

    const std::string second = LoadMap();
    EXPECT_THAT(second, AllOf(HasSubstr("AAS initialized."), Not(HasSubstr("calculating reachability")),
                              Not(HasSubstr("written"))));
    EXPECT_EQ(AllTimes(), computed);
}

}  // namespace
