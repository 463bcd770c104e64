/*
 * Checks the server's side of the bot library: the pool of debug polygons that lines also draw
 * from, and the library's setup. Drawing goes through a callback that copies each polygon into one
 * shared list, which Draw empties first, so a comparison sees just what is drawn at that moment.
 */
#include <gmock/gmock.h>

#include "botlib/botlib.h"
#include "server/bots.h"
#include "server_fixture/test_server.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct drawnPolygon_t {
    int color;
    std::vector<vector3_t> points;
    bool operator==(const drawnPolygon_t&) const = default;
};

std::vector<drawnPolygon_t> drawn;

std::vector<drawnPolygon_t> Draw() {
    drawn.clear();
    SV_BotDrawDebugPolygons([](int color, std::span<const vector3_t> points) {
        drawn.push_back({color, {points.begin(), points.end()}});
    });
    return drawn;
}

class Bots : public testing::Test, protected TestServer {
protected:
    Bots() { Start(); }
};

// With the default pool of two slots, the first is never handed out.
TEST_F(Bots, DebugPolygonsAndLinesShareOneSlot) {
    const vector3_t corners[] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
    // Slot 1 is the only one to be had; 0 means that none is free, for polygons and lines alike.
    EXPECT_EQ(SV_BotDebugPolygonCreate(1, corners), 1);
    EXPECT_EQ(SV_BotDebugPolygonCreate(2, corners), 0);
    EXPECT_EQ(bot_services.debugLineAlloc(), 0);
    EXPECT_THAT(Draw(), ElementsAre(drawnPolygon_t{1, {corners, corners + 3}}));

    SV_BotDebugPolygonDelete(1);
    for (const int bad : {-1, 0, 2}) {
        // Numbers that name no line must change nothing, neither in placing nor in freeing.
        bot_services.debugLinePlace(bad, {}, {10, 0, 0}, 4);
        bot_services.debugLineFree(bad);
    }
    EXPECT_THAT(Draw(), IsEmpty());

    // A line is a ribbon four units wide, turned flat to one that is nearly upright.
    const struct {
        // With width 4 the corners lie 2 to each side of the line, along y for the level one and
        // along x for the upright one.
        vector3_t end;
        std::vector<vector3_t> quad;
    } LINES[] = {
        {{10, 0, 0}, {{0, -2, 0}, {0, 2, 0}, {10, 2, 0}, {10, -2, 0}}},
        {{0, 0, 10}, {{2, 0, 0}, {-2, 0, 0}, {-2, 0, 10}, {2, 0, 10}}},
    };
    const int line = bot_services.debugLineAlloc();
    ASSERT_EQ(line, 1);
    for (const auto& [end, quad] : LINES) {
        bot_services.debugLinePlace(line, {}, end, 4);
        EXPECT_THAT(Draw(), ElementsAre(drawnPolygon_t{4, quad}));
    }
    bot_services.debugLineFree(line);
    EXPECT_THAT(Draw(), IsEmpty());
}

TEST_F(Bots, TheLibraryIsSetUpOnlyWhenBotsAreEnabled) {
    EXPECT_EQ(SV_BotLibSetup(), BOTLIB_ERR_NONE);
    EXPECT_EQ(SV_BotLibShutdown(), BOTLIB_ERR_NOTSETUP) << "nothing was set up";
}

}  // namespace
