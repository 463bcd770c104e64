/*
 * Translates the game module's numbered system calls into calls on the bot library. Each
 * dispatcher switches on the call, reads the arguments by index from 1, and returns the answer as
 * an integer, while larger results go out through the module's own pointers. Cases that need more
 * than a line have a helper above. Both dispatchers fetch the library before they look at the
 * call, so SV_BotInitBotLib must have run first. A call unknown to SV_BotNavigationCall gives an
 * empty result, which differs from an answer of 0.
 */
#include <algorithm>

#include "botlib/source_calls.h"
#include "server/bot_calls.h"
#include "server/bots.h"

namespace {

using enum gameSyscall_t;

// Minutes at the usual frame time; the module must not be able to ask for years.
constexpr int MAX_PREDICTED_FRAMES = 4096;

// Stores the value, or zeros without one, and tells which.
template <class T>
bool Deliver(const std::optional<T>& value, T& result) {
    // The result is written on failure too, so the module never reads what its variable held
    // before: a missing float key stores 0 and returns false, a key of 0 stores 0 and returns
    // true.
    result = value.value_or(T{});
    return value.has_value();
}

// Keeps a null pointer apart from a point at the origin. SV_BotLibraryCall turns the absence into
// the origin, while the navigation calls hand it on to the library.
std::optional<vector3_t> OptionalPoint(const SyscallArgs& args, int index) {
    return args.IsNull(index) ? std::nullopt : std::optional{args.In<vector3_t>(index)};
}

// Returns the number of bytes written, or 0 when nothing was. The null test comes first, so
// without a place for the answer the library is not asked at all.
int AreaInfo(const SyscallArgs& args) {
    const auto info = args.IsNull(2) ? std::nullopt : SV_BotLibrary().AAS_AreaInfo(args.Int(1));
    if (!info) return 0;
    args.Out<aas_area_info_t>(2) = *info;
    return sizeof *info;
}

int TraceAreas(const SyscallArgs& args) {
    // One count covers both output arrays, since the points run parallel to the areas. The points
    // are optional: a null fourth argument becomes an empty array, whatever the count says.
    const int room = args.Int(5);
    return SV_BotLibrary().AAS_TraceAreas(args.In<vector3_t>(1), args.In<vector3_t>(2), args.Array<int32_t>(3, room),
                                          args.Array<vector3_t>(4, args.IsNull(4) ? 0 : room));
}

bool EntityKeyValue(const SyscallArgs& args) {
    const char* value = SV_BotLibrary().AAS_BSPEntityKeyValue(args.Int(1), args.Text(2));
    // A missing key still leaves an empty string in the module's buffer; only the return value
    // tells it from a key whose value is empty.
    args.CopyText(3, value ? value : "");
    return value != nullptr;
}

bool PredictMotion(const SyscallArgs& args) {
    // Argument 1 is the output, so the request starts at 2. The frame count is capped before the
    // library sees it: 10000 becomes 4096, while 50 stays 50.
    const moveRequest_t request = {
        .passEntity = args.Int(2),
        .origin = args.In<vector3_t>(3),
        .presenceType = args.Int(4),
        .onGround = args.Bool(5),
        .velocity = args.In<vector3_t>(6),
        .command = args.In<vector3_t>(7),
        .commandFrames = args.Int(8),
        .maxFrames = std::min(args.Int(9), MAX_PREDICTED_FRAMES),
        .frameTime = args.Float(10),
        .stopEvents = args.Int(11),
        .stopArea = args.Int(12),
        .visualize = args.Bool(13),
    };
    return Deliver(SV_BotLibrary().AAS_PredictClientMotion(request), args.Out<aas_move_prediction_t>(1));
}

bool PredictRoute(const SyscallArgs& args) {
    // Both structs are filled by position, arguments 2 to 5 and then 6 to 11, so reordering their
    // fields would silently change the meaning of the call. The forecast is written by the library
    // itself, not through Deliver.
    const routeQuery_t query = {args.Int(2), args.In<vector3_t>(3), args.Int(4), args.Int(5)};
    const routeLimits_t limits = {args.Int(6), args.Int(7), args.Int(8), args.Int(9), args.Int(10), args.Int(11)};
    return SV_BotLibrary().AAS_PredictRouteToGoal(args.Out<aas_route_forecast_t>(1), query, limits);
}

// The third argument, a point in the goal, is not needed.
int MidrangeGoals(const SyscallArgs& args) {
    // The module passes the point first and the number second, the reverse of PredictRoute, so
    // they are swapped here to fit routeQuery_t. Argument 7 is the room in the array of argument
    // 6.
    const routeQuery_t query = {args.Int(2), args.In<vector3_t>(1), args.Int(4), args.Int(5)};
    return SV_BotLibrary().AAS_MidrangeRouteGoals(query, args.Int(8), args.Array<aas_midrange_goal_t>(6, args.Int(7)));
}

}  // namespace

std::optional<intptr_t> SV_BotLibraryCall(gameSyscall_t call, const SyscallArgs& args) {
    const botlib_api_t& library = SV_BotLibrary();
    switch (call) {
    // Setup and shutdown go through the server's wrappers rather than the library's table, because
    // setup also depends on whether bots are enabled.
    case trap_BotLibSetup: return SV_BotLibSetup();
    case trap_BotLibShutdown: return SV_BotLibShutdown();
    case trap_BotLibSetVariable: library.BotLibSetVariable(args.Text(1), args.Text(2)); return 0;
    case trap_BotLibGetVariable: args.CopyText(2, library.BotLibGetVariable(args.Text(1))); return 0;
    case trap_BotStartFrame: return library.BotStartFrame(args.Float(1));
    case trap_BotLoadMap: return library.BotLoadMap(args.OptionalText(1));
    case trap_BotUpdateEntity: return library.BotUpdateEntity(args.Int(1), args.Optional<bot_entity_update_t>(2));
    case trap_BotLibTest:
        return library.BotLibTest(args.Int(1), args.OptionalText(2), OptionalPoint(args, 3).value_or(vector3_t{}),
                                  OptionalPoint(args, 4).value_or(vector3_t{}));
    // Calls not listed above are passed on with their arguments untouched, and the answer of
    // BotLib_SourceCall is returned as it is.
    default: return BotLib_SourceCall<gameSyscall_t>(args);
    }
}

std::optional<intptr_t> SV_BotNavigationCall(gameSyscall_t call, const SyscallArgs& args) {
    const botlib_api_t& library = SV_BotLibrary();
    switch (call) {
    case trap_AAS_EnableRoutingArea: return library.AAS_EnableRoutingArea(args.Int(1), args.Int(2));
    case trap_AAS_AreasTouchingBox:
        return library.AAS_AreasTouchingBox({args.In<vector3_t>(1), args.In<vector3_t>(2)},
                                            args.Array<int32_t>(3, args.Int(4)));
    case trap_AAS_AreaInfo: return AreaInfo(args);
    case trap_AAS_EntityInfo: args.Out<aas_entity_info_t>(2) = library.AAS_EntityInfo(args.Int(1)); return 0;
    case trap_AAS_WorldInitialized: return library.AAS_WorldInitialized();
    case trap_AAS_PresenceTypeBoundingBox: {
        const bounds_t box = library.AAS_PresenceTypeBoundingBox(args.Int(1));
        args.Out<vector3_t>(2) = box.mins;
        args.Out<vector3_t>(3) = box.maxs;
        return 0;
    }
    // The module expects the bits of a float in the integer result. A plain return would convert
    // the value instead, and make 12 of 12.75.
    case trap_AAS_WorldTime: return VM_FloatResult(library.AAS_WorldTime());
    case trap_AAS_PointAreaNum: return library.AAS_PointAreaNum(args.In<vector3_t>(1));
    case trap_AAS_TraceAreas: return TraceAreas(args);
    case trap_AAS_WorldPointContents: return library.AAS_WorldPointContents(args.In<vector3_t>(1));
    case trap_AAS_BSPEntityNext: return library.AAS_BSPEntityNext(args.Int(1));
    case trap_AAS_BSPEntityKeyValue: return EntityKeyValue(args);
    case trap_AAS_BSPEntityKeyVector:
        return Deliver(library.AAS_BSPEntityKeyVector(args.Int(1), args.Text(2)), args.Out<vector3_t>(3));
    case trap_AAS_BSPEntityKeyFloat:
        return Deliver(library.AAS_BSPEntityKeyFloat(args.Int(1), args.Text(2)), args.Out<float>(3));
    case trap_AAS_BSPEntityKeyInt:
        return Deliver(library.AAS_BSPEntityKeyInt(args.Int(1), args.Text(2)), args.Out<int32_t>(3));
    case trap_AAS_AreaReachability: return library.AAS_AreaReachability(args.Int(1));
    case trap_AAS_GoalAreaTravelTime:
        return library.AAS_GoalAreaTravelTime(args.Int(1), OptionalPoint(args, 2), args.Int(3), args.Int(4));
    case trap_AAS_IsSwimming: return library.AAS_IsSwimming(args.In<vector3_t>(1));
    case trap_AAS_PredictClientMotion: return PredictMotion(args);
    case trap_AAS_MidrangeRouteGoals: return MidrangeGoals(args);
    case trap_AAS_PredictRouteToGoal: return PredictRoute(args);
    case trap_AAS_ReachAreaIndexAt: return library.AAS_ReachAreaIndexAt(OptionalPoint(args, 1));
    default: return std::nullopt;
    }
}
