#include "botlib/aas/debug_lines.h"

#include "botlib/services.h"

namespace {

constexpr int MAX_DEBUG_LINES = 1024;

// Nothing ever hides a line, so their number is all there is to keep.
int shownLines = 0;

bool Draw(vector3_t start, vector3_t end, int color) {
    const int line = bot_services.debugLineAlloc();
    if (line != 0) bot_services.debugLinePlace(line, start, end, color);
    return line != 0;
}

}  // namespace

void AAS_DrawDebugLine(vector3_t start, vector3_t end, int color) {
    if (shownLines < MAX_DEBUG_LINES && Draw(start, end, color)) ++shownLines;
}

void AAS_DrawPermanentLine(vector3_t start, vector3_t end, int color) {
    Draw(start, end, color);
}
