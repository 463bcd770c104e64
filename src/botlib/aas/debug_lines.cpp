/*
 * Keeps a fixed pool of host line handles for counted debug lines, taking a handle when a slot is
 * first used; permanent lines bypass the pool.
 */
#include "botlib/aas/debug_lines.h"

#include <array>

#include "botlib/services.h"

namespace {

constexpr int MAX_DEBUG_LINES = 1024;

struct debugLine_t {
    int handle = 0;  // the host's number; 0 before one is taken
    bool shown = false;
};

std::array<debugLine_t, MAX_DEBUG_LINES> debugLines;

bool Place(int line, vector3_t start, vector3_t end, int color) {
    if (line != 0) bot_services.debugLinePlace(line, start, end, color);
    return line != 0;
}

}  // namespace

void AAS_DrawDebugLine(vector3_t start, vector3_t end, int color) {
    // Takes the first slot not shown. When all are shown, the call draws nothing.
    for (debugLine_t& line : debugLines) {
        if (line.shown) continue;
        if (line.handle == 0) line.handle = bot_services.debugLineAlloc();
        // A handle of 0 leaves the slot unshown, so the next call tries to allocate again.
        line.shown = Place(line.handle, start, end, color);
        return;
    }
}

void AAS_DrawPermanentLine(vector3_t start, vector3_t end, int color) {
    Place(bot_services.debugLineAlloc(), start, end, color);
}

void AAS_FreeDebugLines() {
    for (debugLine_t& line : debugLines) {
        if (line.handle != 0) bot_services.debugLineFree(line.handle);
        line = {};
    }
}
