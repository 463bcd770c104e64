// The arithmetic of monitors, modes and window positions. All is in pixels of the desktop.
#pragma once

#include <optional>
#include <span>

struct screenPoint_t {
    int x = 0;
    int y = 0;

    bool operator==(const screenPoint_t&) const = default;
};

struct screenRect_t {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    screenPoint_t Centre() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const screenRect_t&) const = default;
};

struct monitorMode_t {
    int width = 0;
    int height = 0;
    int bits = 0;
};

// The least depth that the engine draws in.
constexpr int MIN_COLOR_BITS = 15;

// The index of the first mode that is at least this large and deep enough.
std::optional<size_t> Screen_FindLargerMode(std::span<const monitorMode_t> modes, int width, int height);

// The percentage by which the desktop scales a monitor with this mode, if it does.
std::optional<int> Screen_DetectScale(const screenRect_t& monitor, const monitorMode_t& mode);

// Where a window goes so that it does not hang over the monitor's edges.
screenPoint_t Screen_KeepOnMonitor(const screenRect_t& window, const screenRect_t& monitor);

// Where a dragged window goes: onto each edge of the work area that it has come close to.
screenPoint_t Screen_SnapToEdges(const screenRect_t& window, const screenRect_t& workArea);

// The part of the window inside the work area; all of it when there is none.
screenRect_t Screen_VisiblePart(const screenRect_t& window, const screenRect_t& workArea);

struct bufferBits_t {
    int depth = 0;
    int stencil = 0;
};

// A wanted depth of 0 follows the colour bits.
bufferBits_t Screen_ChooseBufferBits(int colorBits, bufferBits_t wanted);
