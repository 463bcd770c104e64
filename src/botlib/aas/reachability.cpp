/*
 * Searches all pairs of areas for ways to travel, spread over many calls so that the game can run
 * in between. Setup resets the shared `work` record, makes the heap for the results and marks the
 * weapon jump areas. Each work step then either takes some more source areas and tries them
 * against every other area, or, once those are used up, runs the final pass. That pass adds the
 * ways that depend on ledges and map entities, stores everything and shuts the search down, after
 * which a step reports that nothing is left.
 */
#include "botlib/aas/reachability.h"

#include "base/scalar.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/store.h"
#include "botlib/variables.h"

namespace {

constexpr int MAX_AREAS_PER_STEP = 2000;
constexpr int MAX_STEP_MSEC = 1000;
constexpr int PROGRESS_SCALE = 1000;

// A player who enters one of these is carried off.
constexpr int32_t CARRYING_CONTENTS = AREACF_TELEPORTER | AREACF_JUMPPAD;

enum class phase_t { DONE, PAIRS, FINAL_PASS };

struct {
    phase_t phase = phase_t::DONE;
    int nextArea = 1;
    int shownProgress = 0;  // tenths of a percent
    bool withGrapple = false;
} work;

// In tenths of a percent: area 50 of 400 gives 125, shown as 12.5%. The product is formed in 64
// bits because it would overflow an int beyond about two million areas.
int Progress() {
    return static_cast<int>(int64_t{work.nextArea} * PROGRESS_SCALE / AAS_AreaCount());
}

// The finders run in this order until one succeeds, with the gap jump as the last resort. From a
// teleporter or jump pad area only areas of those kinds are tried.
void FindWaysOnFoot(int from) {
    const bool isCarriedOff = AAS_AreaHolds(from, CARRYING_CONTENTS);
    for (int to = 1; to < AAS_AreaCount(); ++to) {
        if (to == from || (isCarriedOff && !AAS_AreaHolds(to, CARRYING_CONTENTS)) || AAS_ReachExists(from, to))
            continue;
        if (!AAS_ReachSwimFace(from, to) && !AAS_ReachSharedFloorEdge(from, to) && !AAS_ReachEdgeHeightStep(from, to) &&
            !AAS_ReachLadderFaces(from, to))
            AAS_ReachGapJump(from, to);
    }
}

// The existing link is looked up once for both finders, so a grapple link made here does not keep
// the rocket jump from being tried for the same pair.
void FindWaysWithWeapons(int from) {
    for (int to = 1; to < AAS_AreaCount(); ++to) {
        if (to == from || AAS_ReachExists(from, to)) continue;
        if (work.withGrapple) AAS_ReachGrappleHook(from, to);
        AAS_ReachRocketJump(from, to);
    }
}

// Ends as soon as there is new progress to show.
void WorkOnPairs() {
    if (work.nextArea == 1) BotPrint(BOTPRINT_MESSAGE, "calculating reachability...\n");

    const int limit = std::min(work.nextArea + MAX_AREAS_PER_STEP, AAS_AreaCount());
    const int startTime = bot_services.milliseconds();
    while (work.nextArea < limit) {
        const int area = work.nextArea++;
        if (!AAS_AreaHasJumpPad(area)) FindWaysOnFoot(area);
        // This also skips the two checks below, so such an area does not end the slice; the limit
        // on areas still does.
        if (AAS_AreaHolds(area, CARRYING_CONTENTS)) continue;

        FindWaysWithWeapons(area);
        // The wrapping subtraction keeps the elapsed time right when the millisecond clock
        // overflows.
        if (Math_WrapSubtract(bot_services.milliseconds(), startTime) > MAX_STEP_MSEC) break;
        if (Progress() > work.shownProgress) break;
    }

    // Without areas the loop does not run and this is true at once, so Progress() is not asked to
    // divide by 0.
    const bool isDone = work.nextArea >= AAS_AreaCount();
    work.shownProgress = isDone ? PROGRESS_SCALE : Progress();
    BotPrint(BOTPRINT_MESSAGE, "\r%6.1f%%", work.shownProgress * 100.0 / PROGRESS_SCALE);
    if (!isDone) return;

    BotPrint(BOTPRINT_MESSAGE, "\nplease wait while storing reachability...\n");
    work.phase = phase_t::FINAL_PASS;
}

// Runs in a single step. Storing must come before the shutdown, which frees the heap with the
// results and sets the phase back to DONE.
void RunFinalPass() {
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        if (!AAS_AreaHasJumpPad(area)) AAS_ReachLedgeDrops(area);
    }
    AAS_ReachJumpPads();
    AAS_ReachTeleporters();
    AAS_ReachPlatforms();
    AAS_ReachBobbingMovers();

    AAS_ReachStoreAll();
    AAS_ReachabilityShutdown();
    BotPrint(BOTPRINT_MESSAGE, "calculating clusters...\n");
}

}  // namespace

// The shutdown comes first because it clears `work`; the phase and the grapple choice would be
// lost if they were set before it.
void AAS_ReachabilitySetup() {
    AAS_ReachabilityShutdown();
    if (!aas.loaded || (!aas.reaches.empty() && BotLibVarValueOf("forcereachability") == 0)) return;

    work.phase = phase_t::PAIRS;
    work.withGrapple = Math_FloatToInt(BotLibVarValueOf("grapplereach")) != 0;
    aas.needsSaving = true;
    AAS_ReachHeapSetup();
    AAS_MarkWeaponJumpAreas();
}

// The step that completes the final pass still returns true; the next one returns false.
bool AAS_ReachabilityWorkStep() {
    if (!aas.loaded || work.phase == phase_t::DONE) return false;
    if (work.phase == phase_t::PAIRS)
        WorkOnPairs();
    else
        RunFinalPass();
    return true;
}

void AAS_ReachabilityShutdown() {
    work = {};
    AAS_ReachHeapFree();
}

int AAS_AreaReachability(int area) {
    if (area >= 0 && area < AAS_AreaCount()) return aas.settings[area].reachCount;
    BotPrint(BOTPRINT_FATAL, "AAS_AreaReachability: areanum %d out of range\n", area);
    return 0;
}
