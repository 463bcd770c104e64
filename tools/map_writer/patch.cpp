/*
 * Evaluates patches as grids of quadratic Bezier spans, where neighbouring spans share their
 * border points. Parameters run from 0 to 1 over the whole patch, and Patch_ControlParameters
 * gives them in the form that Patch_Evaluate takes. Width and height must be odd and at least 3.
 */
#include <algorithm>

#include "base/scalar.h"
#include "map_writer/drawing.h"

namespace {

// The three control points that shape a place on a row or column: their weights, and those of the slope there.
struct span_t {
    int first;
    std::array<float, 3> weights;
    std::array<float, 3> slopes;
};

// With 5 points there are 2 spans: 0.75 falls at 1.5, so the span is 1, t is 0.5, the first point
// is 2 and the weights are 0.25, 0.5 and 0.25.
span_t SpanAt(float parameter, int pointCount) {
    const int spans = (pointCount - 1) / 2;
    const float position = std::clamp(parameter, 0.0f, 1.0f) * static_cast<float>(spans);
    // The end, parameter 1, belongs to the last span with t at 1 instead of opening one beyond it.
    const int span = std::min(Math_FloatToInt(position), spans - 1);
    const float t = position - static_cast<float>(span);
    // The slopes are half the true derivative, which is enough because only their direction is
    // used.
    return {2 * span, {(1 - t) * (1 - t), 2 * t * (1 - t), t * t}, {t - 1, 1 - 2 * t, t}};
}

}  // namespace

surfacePoint_t Patch_Evaluate(const scenePatch_t& patch, float across, float down) {
    const span_t columns = SpanAt(across, patch.width);
    const span_t rows = SpanAt(down, patch.height);

    vector3_t position = {}, alongRow = {}, alongColumn = {};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const vector3_t point = patch.points[(rows.first + row) * patch.width + columns.first + column];
            position += point * (rows.weights[row] * columns.weights[column]);
            alongRow += point * (rows.weights[row] * columns.slopes[column]);
            alongColumn += point * (rows.slopes[row] * columns.weights[column]);
        }
    }
    // The order of the product decides which face the normal leaves from.
    return {position, Vec3_Normalized(Vec3_Cross(alongRow, alongColumn))};
}

std::array<float, 2> Patch_ControlParameters(const scenePatch_t& patch, int point) {
    const auto share = [](int index, int count) { return static_cast<float>(index) / static_cast<float>(count - 1); };
    // In a patch 5 wide and 3 high, point 7 is column 2 of row 1, which gives 0.5 and 0.5.
    return {share(point % patch.width, patch.width), share(point / patch.width, patch.height)};
}

std::array<float, 2> Patch_Size(const scenePatch_t& patch) {
    const auto longest = [&patch](int lines, int lineStep, int points, int pointStep) {
        // Lengths follow the control points, so they are never shorter than the curve. Starting at
        // 1 keeps a collapsed patch from having size 0.
        float most = 1;
        for (int line = 0; line < lines; ++line) {
            const auto point = [&](int i) { return patch.points[line * lineStep + i * pointStep]; };
            float length = 0;
            for (int i = 1; i < points; ++i) length += Vec3_Distance(point(i - 1), point(i));
            most = std::max(most, length);
        }
        return most;
    };
    return {longest(patch.height, patch.width, patch.width, 1), longest(patch.width, 1, patch.height, patch.width)};
}
