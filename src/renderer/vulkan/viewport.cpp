/*
 * Turns a view's rectangles into a viewport and a scissor in the pixels of a pass, and sets the
 * depth ends of a viewport. Both rectangles are scaled alike, but a viewport beyond the device's
 * limits empties the whole result, while a scissor is merely cut to the area.
 */
#include "renderer/vulkan/viewport.h"

#include <algorithm>
#include <cmath>

#include "renderer/vulkan/state.h"

namespace {

constexpr float WEAPON_FARTHEST_DEPTH = 0.6f;

// In the pass's pixels, from the top left. Doubles hold any sum of two ints.
struct edges_t {
    double left, top, right, bottom;
};

// Edges are truncated rather than sizes, so rectangles that touch still touch afterwards. The
// vertical axis is turned over: with 1080 render rows and 540 in the pass, y 100 and height 201
// give a top of 540 - 150 = 390 and a bottom of 540 - 50 = 490.
edges_t Scale(const vk_pixel_rect_t& rect, VkExtent2D passSize) {
    const auto x = [&](double value) { return std::trunc(value * passSize.width / vk.render_size.width); };
    const auto y = [&](double value) {
        return passSize.height - std::trunc(value * passSize.height / vk.render_size.height);
    };
    return {x(rect.x), y(static_cast<double>(rect.y) + rect.height), x(static_cast<double>(rect.x) + rect.width),
            y(rect.y)};
}

bool IsValidViewport(const edges_t& edges) {
    const double width = edges.right - edges.left;
    const double height = edges.bottom - edges.top;
    return width > 0 && width <= vk.limits.maxViewportDimensions[0] && height > 0 &&
           height <= vk.limits.maxViewportDimensions[1] &&
           std::min(edges.left, edges.top) >= vk.limits.viewportBoundsRange[0] &&
           std::max(edges.right, edges.bottom) <= vk.limits.viewportBoundsRange[1];
}

VkRect2D Clip(const edges_t& edges, VkExtent2D area) {
    const auto x = [&](double value) { return static_cast<int32_t>(std::clamp<double>(value, 0, area.width)); };
    const auto y = [&](double value) { return static_cast<int32_t>(std::clamp<double>(value, 0, area.height)); };
    const int32_t width = x(edges.right) - x(edges.left);
    const int32_t height = y(edges.bottom) - y(edges.top);
    // A rectangle wholly outside the area has both edges clamped to the same border and ends up
    // here.
    if (width <= 0 || height <= 0) return {};
    return {{x(edges.left), y(edges.top)}, {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}};
}

}  // namespace

vk_view_rects_t vk_view_rects(const vk_view_t& view, VkExtent2D passSize, VkExtent2D area) {
    const edges_t edges = Scale(view.viewport, passSize);
    if (!IsValidViewport(edges)) return {};

    const VkViewport viewport = {static_cast<float>(edges.left), static_cast<float>(edges.top),
                                 static_cast<float>(edges.right - edges.left),
                                 static_cast<float>(edges.bottom - edges.top)};
    return {viewport, Clip(Scale(view.scissor, passSize), area)};
}

VkViewport vk_viewport(VkViewport viewport, vk_depth_range_t range) {
    // Near is 1 and far is 0. The nearest range is 1 to 1, the weapon's 0.6 to 1, the farthest 0
    // to 0, and any other 0 to 1.
    viewport.minDepth = range == DEPTH_RANGE_NEAREST ? 1 : range == DEPTH_RANGE_WEAPON ? WEAPON_FARTHEST_DEPTH : 0;
    viewport.maxDepth = range == DEPTH_RANGE_FARTHEST ? 0 : 1;
    return viewport;
}
