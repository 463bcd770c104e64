/*
 * Computes window positions, mode choices and buffer bits from its arguments alone, without
 * touching the desktop. Positions are worked out one axis at a time, with the same helper for x
 * and y.
 */
#include "platform/shared/screen_layout.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int PERCENT = 100;
constexpr int SNAP_DISTANCE = 10;

// The far edge is applied first and the near one last, so the near edge wins. With a limit of 0 to
// 1920, a size of 400 at 1800 moves to 1520. A window larger than the limit is only kept from
// starting before it.
int KeepWithin(int start, int size, int limitStart, int limitSize) {
    if (size <= limitSize) start = std::min(start, limitStart + limitSize - size);
    return std::max(start, limitStart);
}

// The near edge is tested first and wins when both are close. In 0 to 1920, a size of 400 at 1512
// is 8 from 1520 and snaps there.
int Snap(int start, int size, int limitStart, int limitSize) {
    const int flushWithEnd = limitStart + limitSize - size;
    if (std::abs(start - limitStart) <= SNAP_DISTANCE) return limitStart;
    return std::abs(start - flushWithEnd) <= SNAP_DISTANCE ? flushWithEnd : start;
}

}  // namespace

// Takes the first fit in the order given, not the smallest, so the order of the list decides. An
// empty list gives nothing.
std::optional<size_t> Screen_FindLargerMode(std::span<const monitorMode_t> modes, int width, int height) {
    for (size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].width >= width && modes[i].height >= height && modes[i].bits >= MIN_COLOR_BITS) return i;
    }
    return std::nullopt;
}

std::optional<int> Screen_DetectScale(const screenRect_t& monitor, const monitorMode_t& mode) {
    // Guards the divisions below against zero.
    if (monitor.width <= 0 || monitor.height <= 0) return std::nullopt;
    if (monitor.width >= mode.width && monitor.height >= mode.height) return std::nullopt;

    // Whole percentages, rounded down: a mode of 2560 by 1440 on a monitor of 2048 by 1152 gives
    // 125 on both axes. Unequal results are no uniform scale and count as none.
    const int scale = mode.width * PERCENT / monitor.width;
    if (scale != mode.height * PERCENT / monitor.height) return std::nullopt;
    return scale;
}

screenPoint_t Screen_KeepOnMonitor(const screenRect_t& window, const screenRect_t& monitor) {
    return {KeepWithin(window.x, window.width, monitor.x, monitor.width),
            KeepWithin(window.y, window.height, monitor.y, monitor.height)};
}

screenPoint_t Screen_SnapToEdges(const screenRect_t& window, const screenRect_t& workArea) {
    return {Snap(window.x, window.width, workArea.x, workArea.width),
            Snap(window.y, window.height, workArea.y, workArea.height)};
}

screenRect_t Screen_VisiblePart(const screenRect_t& window, const screenRect_t& workArea) {
    const int x = std::max(window.x, workArea.x);
    const int y = std::max(window.y, workArea.y);
    // Comes out zero or negative when the two do not overlap, which the last line turns into the
    // whole window.
    const int width = std::min(window.Right(), workArea.Right()) - x;
    const int height = std::min(window.Bottom(), workArea.Bottom()) - y;
    return width > 0 && height > 0 ? screenRect_t{x, y, width, height} : window;
}

bufferBits_t Screen_ChooseBufferBits(int colorBits, bufferBits_t wanted) {
    constexpr int HIGH_COLOR_BITS = 16;
    constexpr int SHALLOW_DEPTH = 16;
    constexpr int DEPTH_WITH_STENCIL = 24;

    int depth = wanted.depth;
    if (depth == 0) depth = colorBits > HIGH_COLOR_BITS ? DEPTH_WITH_STENCIL : SHALLOW_DEPTH;
    // Stencil bits need a depth of at least 24, even if both were asked for: 16 and 8 become 16
    // and 0.
    return {depth, depth >= DEPTH_WITH_STENCIL ? wanted.stencil : 0};
}
