// The game module's calls for the actions, items, goals and movement of its bots.
#include "botlib/botlib.h"
#include "server/bot_calls.h"
#include "server/bots.h"

namespace {

using enum gameSyscall_t;

// The module passes its inventory without a size: it has a slot for each kind of item.
constexpr int64_t MAX_INVENTORY = 256;

botInventory_t Inventory(const SyscallArgs& args, int index) {
    return args.ArrayInMemory<int32_t>(index, MAX_INVENTORY);
}

// When the library has no name for the number, the module's buffer keeps what it held. The call
// answers 0 either way, so the module cannot tell the two apart by the result.
void LevelItemName(const SyscallArgs& args) {
    const char* name = SV_BotLibrary().BotLevelItemName(args.Int(1));
    if (name) args.CopyText(2, name);
}

// Writes the goal into the module's memory only when there is one, and answers 1 or 0. `goal` is a
// reference, so a caller may fill it in the same expression that yields `found`: it is read here,
// after the arguments have been evaluated.
int PickGoal(bool found, const bot_goal_t& goal, const SyscallArgs& args, int index) {
    if (found) args.Out<bot_goal_t>(index) = goal;
    return found;
}

// `read` is one of the library's two stack queries, which share a signature. Argument 1 goes to
// the query and argument 2 receives the goal.
int StackEntry(bool (*read)(int, bot_goal_t&), const SyscallArgs& args) {
    bot_goal_t goal;
    return PickGoal(read(args.Int(1), goal), goal, args, 2);
}

// Here 0 is a valid number and a negative one means that nothing was found, so the test is `>= 0`.
// The module gets the library's number itself, not the 1 or 0 from PickGoal.
int FindLevelItem(const SyscallArgs& args) {
    bot_goal_t goal;
    const int number = SV_BotLibrary().BotFindLevelItemGoal(args.Int(1), args.Text(2), goal);
    PickGoal(number >= 0, goal, args, 3);
    return number;
}

// Unlike PickGoal this takes the point by value, so a caller must have the library fill it in an
// earlier statement. Within one call expression the copy could be made before the library had
// written it.
int PointResult(bool found, vector3_t point, const SyscallArgs& args, int index) {
    if (found) args.Out<vector3_t>(index) = point;
    return found;
}

}  // namespace

// Every call handled here answers 0, so only an empty optional says that the call belongs
// elsewhere.
std::optional<intptr_t> SV_BotActionCall(gameSyscall_t call, const SyscallArgs& args) {
    const botlib_api_t& library = SV_BotLibrary();
    // Read ahead of the switch because each case below passes it on. It is also read for calls
    // that end in `default`.
    const int client = args.Int(1);
    switch (call) {
    case trap_BotActionSay: library.BotActionSay(client, args.Text(2)); return 0;
    case trap_BotActionSayTeam: library.BotActionSayTeam(client, args.Text(2)); return 0;
    case trap_BotActionCommand: library.BotActionCommand(client, args.Text(2)); return 0;
    case trap_BotActionAddFlags: library.BotActionAddFlags(client, args.Int(2)); return 0;
    case trap_BotActionGesture: library.BotActionGesture(client); return 0;
    case trap_BotActionTalk: library.BotActionTalk(client); return 0;
    case trap_BotActionAttack: library.BotActionAttack(client); return 0;
    case trap_BotActionUse: library.BotActionUse(client); return 0;
    case trap_BotActionRespawn: library.BotActionRespawn(client); return 0;
    case trap_BotActionCrouch: library.BotActionCrouch(client); return 0;
    case trap_BotActionMoveUp: library.BotActionMoveUp(client); return 0;
    case trap_BotActionMoveDown: library.BotActionMoveDown(client); return 0;
    case trap_BotActionMoveForward: library.BotActionMoveForward(client); return 0;
    case trap_BotActionMoveBack: library.BotActionMoveBack(client); return 0;
    case trap_BotActionMoveLeft: library.BotActionMoveLeft(client); return 0;
    case trap_BotActionMoveRight: library.BotActionMoveRight(client); return 0;
    case trap_BotActionSelectWeapon: library.BotActionSelectWeapon(client, args.Int(2)); return 0;
    case trap_BotActionJump: library.BotActionJump(client); return 0;
    case trap_BotActionDelayedJump: library.BotActionDelayedJump(client); return 0;
    case trap_BotActionMove: library.BotActionMove(client, args.In<vector3_t>(2), args.Float(3)); return 0;
    case trap_BotActionView: library.BotActionView(client, args.In<vector3_t>(2)); return 0;
    case trap_BotActionNoOp: library.BotActionNoOp(client); return 0;
    // The right side of an assignment is evaluated first, so the library has answered before
    // argument 3 is turned into the module's record.
    case trap_BotActionGetInput: args.Out<bot_input_t>(3) = library.BotActionGetInput(client, args.Float(2)); return 0;
    case trap_BotActionResetInput: library.BotActionResetInput(client); return 0;
    default: return std::nullopt;
    }
}

// Queries that yield a goal fill a local first, so the module's record stays as it was when they
// fail.
std::optional<intptr_t> SV_BotGoalCall(gameSyscall_t call, const SyscallArgs& args) {
    const botlib_api_t& library = SV_BotLibrary();
    switch (call) {
    case trap_BotClearGoalState: library.BotClearGoalState(args.Int(1)); return 0;
    case trap_BotClearAvoidGoals: library.BotClearAvoidGoals(args.Int(1)); return 0;
    case trap_BotRemoveAvoidGoal: library.BotRemoveAvoidGoal(args.Int(1), args.Int(2)); return 0;
    case trap_BotGoalStackPush: library.BotGoalStackPush(args.Int(1), args.In<bot_goal_t>(2)); return 0;
    case trap_BotGoalStackPop: library.BotGoalStackPop(args.Int(1)); return 0;
    case trap_BotGoalStackClear: library.BotGoalStackClear(args.Int(1)); return 0;
    case trap_BotDumpAvoidGoals: library.BotDumpAvoidGoals(args.Int(1)); return 0;
    case trap_BotDumpGoalStack: library.BotDumpGoalStack(args.Int(1)); return 0;
    case trap_BotLevelItemName: LevelItemName(args); return 0;
    case trap_BotGoalStackTop: return StackEntry(library.BotGoalStackTop, args);
    case trap_BotGoalStackSecond: return StackEntry(library.BotGoalStackSecond, args);
    case trap_BotChooseLongTermItemGoal:
        return library.BotChooseLongTermItemGoal(args.Int(1), args.In<vector3_t>(2), Inventory(args, 3), args.Int(4));
    case trap_BotChooseNearbyItemGoal: {
        // Argument 5 may be null, for a choice without a long-term goal. Null is tested before the
        // record is read, and reaches the library as nullptr. The optional holds a copy, so the
        // pointer stays valid for the whole call.
        const std::optional<bot_goal_t> longTerm =
            args.IsNull(5) ? std::nullopt : std::optional{args.In<bot_goal_t>(5)};
        return library.BotChooseNearbyItemGoal(args.Int(1), args.In<vector3_t>(2), Inventory(args, 3), args.Int(4),
                                               longTerm ? &*longTerm : nullptr, args.Float(6));
    }
    case trap_BotIsTouchingGoal: return library.BotIsTouchingGoal(args.In<vector3_t>(1), args.In<bot_goal_t>(2));
    case trap_BotItemGoalInViewButGone:  // the third argument is not used
        return library.BotItemGoalInViewButGone(args.Int(1), args.In<vector3_t>(2), args.In<bot_goal_t>(4));
    case trap_BotFindLevelItemGoal: return FindLevelItem(args);
    case trap_BotCampSpotGoalByIndex: {
        bot_goal_t goal;
        // The answer doubles as the found flag: 0 means no goal, and other values go back to the
        // module unchanged. This differs from FindLevelItem, where 0 is a valid number.
        const int next = library.BotCampSpotGoalByIndex(args.Int(1), goal);
        PickGoal(next != 0, goal, args, 2);
        return next;
    }
    case trap_BotFindMapLocationGoal: {
        bot_goal_t goal;
        return PickGoal(library.BotFindMapLocationGoal(args.Text(1), goal), goal, args, 2);
    }
    // The return type holds an integer, so returning the float directly would turn 1.5 into 1.
    // VM_FloatResult carries it across instead.
    case trap_BotAvoidGoalTimeLeft: return VM_FloatResult(library.BotAvoidGoalTimeLeft(args.Int(1), args.Int(2)));
    case trap_BotSetAvoidGoalTime: library.BotSetAvoidGoalTime(args.Int(1), args.Int(2), args.Float(3)); return 0;
    case trap_BotLoadLevelItems: library.BotLoadLevelItems(); return 0;
    case trap_BotUpdateLevelItems: library.BotUpdateLevelItems(); return 0;
    case trap_BotLoadItemWeights: return library.BotLoadItemWeights(args.Int(1), args.Text(2));
    case trap_BotFreeItemWeights: library.BotFreeItemWeights(args.Int(1)); return 0;
    case trap_BotGoalWeightsNoOp: library.BotGoalWeightsNoOp(args.Int(1)); return 0;
    case trap_BotInterbreedGoalWeights:
        library.BotInterbreedGoalWeights(args.Int(1), args.Int(2), args.Int(3));
        return 0;
    case trap_BotMutateGoalWeights: library.BotMutateGoalWeights(args.Int(1)); return 0;
    case trap_BotCreateGoalState: return library.BotCreateGoalState(args.Int(1));
    case trap_BotDestroyGoalState: library.BotDestroyGoalState(args.Int(1)); return 0;
    default: return std::nullopt;
    }
}

std::optional<intptr_t> SV_BotMovementCall(gameSyscall_t call, const SyscallArgs& args) {
    const botlib_api_t& library = SV_BotLibrary();
    switch (call) {
    case trap_BotClearMoveState: library.BotClearMoveState(args.Int(1)); return 0;
    case trap_BotMoveTowardGoal: {
        // A null goal is allowed here and is passed on as nullptr. The two calls below that yield
        // a point read their goal without such a test.
        const std::optional<bot_goal_t> goal = args.IsNull(3) ? std::nullopt : std::optional{args.In<bot_goal_t>(3)};
        // The result record comes first in the argument list, ahead of the state number. The
        // library is given the module's record itself, with no local in between and no found flag.
        library.BotMoveTowardGoal(args.Out<bot_moveresult_t>(1), args.Int(2), goal ? &*goal : nullptr, args.Int(4));
        return 0;
    }
    case trap_BotMoveAlongDirection:
        return library.BotMoveAlongDirection(args.Int(1), args.In<vector3_t>(2), args.Float(3), args.Int(4));
    case trap_BotClearAvoidReach: library.BotClearAvoidReach(args.Int(1)); return 0;
    case trap_BotExpireAvoidReach: library.BotExpireAvoidReach(args.Int(1)); return 0;
    case trap_BotFindStartArea: return library.BotFindStartArea(args.In<vector3_t>(1), args.Int(2));
    case trap_BotLookAheadTarget: {
        const bot_goal_t goal = args.In<bot_goal_t>(2);
        vector3_t target;
        // The result is settled in its own statement so that `target` is written before
        // PointResult copies it.
        const bool found = library.BotLookAheadTarget(args.Int(1), &goal, args.Int(3), args.Float(4), target);
        return PointResult(found, target, args, 5);
    }
    case trap_BotPredictVisibleRoutePoint: {
        const bot_goal_t goal = args.In<bot_goal_t>(3);
        vector3_t target;
        // The arguments come in another order than for BotLookAheadTarget: point, number, goal,
        // number. The output is argument 5 in both.
        const bool found =
            library.BotPredictVisibleRoutePoint(args.In<vector3_t>(1), args.Int(2), &goal, args.Int(4), target);
        return PointResult(found, target, args, 5);
    }
    case trap_BotCreateMoveState: return library.BotCreateMoveState();
    case trap_BotDestroyMoveState: library.BotDestroyMoveState(args.Int(1)); return 0;
    case trap_BotUpdateMoveState: library.BotUpdateMoveState(args.Int(1), args.In<bot_initmove_t>(2)); return 0;
    case trap_BotAddAvoidSpot:
        library.BotAddAvoidSpot(args.Int(1), args.In<vector3_t>(2), args.Float(3), args.Int(4));
        return 0;
    default: return std::nullopt;
    }
}
