/*
 * Lays a surface out in two dimensions and samples light over it on a regular lattice.
 * Chart_OfFace and Chart_OfPatch give the places of the vertexes and a function from a place back
 * to a point in space. Chart_Sample sizes a lattice from the former, asks for light through the
 * latter, and fills the samples that got no answer from their neighbours. Interpolate then reads
 * the finished values, and needs at least two samples each way, which Cover ensures.
 */
#include "map_writer/chart.h"

#include <algorithm>
#include <cmath>

#include "base/scalar.h"

namespace {

// Keeps samples off the round numbers, where walls stand.
constexpr float LATTICE_PHASE = 0.45f;

// For vertexes from 0 to 64 at spacing 16, first is -1 and last is 4: six samples, from -8.8 to
// 71.2, so both ends lie inside. Last is at least first + 1, hence never fewer than two samples.
// The chart must have a vertex.
void Cover(lattice_t& lattice, const chart_t& chart) {
    for (int axis = 0; axis < 2; ++axis) {
        const auto [low, high] = std::minmax_element(chart.vertexPlaces.begin(), chart.vertexPlaces.end(),
                                                     [axis](auto a, auto b) { return a[axis] < b[axis]; });
        // Counted from the chart's zero and not from its corner, so faces with the same axes and
        // spacing share their sample places.
        const float first = std::floor((*low)[axis] / lattice.spacing - LATTICE_PHASE);
        const float last = std::floor((*high)[axis] / lattice.spacing - LATTICE_PHASE) + 1;
        lattice.origin[axis] = (first + LATTICE_PHASE) * lattice.spacing;
        (axis == 0 ? lattice.width : lattice.height) = Math_FloatToInt(last - first) + 1;
    }
}

// The mean of the answers over the square of that side round the place.
std::optional<vector3_t> SampleOver(const chart_t& chart, chartPlace_t center, float side, int spread,
                                    const std::function<std::optional<vector3_t>(surfacePoint_t)>& light) {
    const float step = side / static_cast<float>(spread);
    // The middle of each small square, relative to the center: for side 16 and spread 2, -4 and 4;
    // for spread 1, just 0.
    const auto offset = [&](int index) { return (static_cast<float>(index) + 0.5f) * step - side / 2; };

    vector3_t sum = {};
    int count = 0;
    for (int i = 0; i < spread * spread; ++i) {
        const std::optional answer =
            light(chart.pointAt({center[0] + offset(i % spread), center[1] + offset(i / spread)}));
        sum += answer.value_or(vector3_t{});
        // Points without an answer are left out of the mean, so they do not darken it.
        count += answer.has_value();
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<float>(count);
}

// The known samples grow over the others, a ring at a time.
void FillGaps(const lattice_t& lattice, std::vector<std::optional<vector3_t>>& samples) {
    for (bool grew = true; grew;) {
        grew = false;
        // Reading from a copy keeps samples filled in this pass from spreading until the next, so
        // the result does not depend on the order of the walk. The loop ends when no gap has a
        // known neighbour, also if nothing was known at all.
        const std::vector known = samples;
        for (int i = 0; i < std::ssize(known); ++i) {
            if (known[i]) continue;

            vector3_t sum = {};
            float count = 0;
            const int column = i % lattice.width, row = i / lattice.width;
            for (int y = std::max(row - 1, 0); y < std::min(row + 2, lattice.height); ++y) {
                for (int x = std::max(column - 1, 0); x < std::min(column + 2, lattice.width); ++x) {
                    sum += known[y * lattice.width + x].value_or(vector3_t{});
                    count += known[y * lattice.width + x].has_value();
                }
            }
            if (count > 0) samples[i] = sum / count;
            grew |= count > 0;
        }
    }
}

}  // namespace

chartPlace_t lattice_t::Place(int sample) const {
    return {origin[0] + static_cast<float>(sample % width) * spacing,
            origin[1] + static_cast<float>(sample / width) * spacing};
}

// The inverse of Place, with fractions: 2.5 is halfway between samples 2 and 3.
chartPlace_t lattice_t::Position(chartPlace_t place) const {
    return {(place[0] - origin[0]) / spacing, (place[1] - origin[1]) / spacing};
}

vector3_t lattice_t::Interpolate(chartPlace_t place) const {
    const chartPlace_t position = Position(place);
    // Stops one short of the last sample, because x + 1 is read too. With width 6, position 5
    // gives x = 4 and a weight of 1, which is sample 5. Places outside take the edge's value, as
    // the weight is clamped.
    const int x = std::clamp(Math_FloatToInt(position[0]), 0, width - 2);
    const int y = std::clamp(Math_FloatToInt(position[1]), 0, height - 2);

    const auto mix = [](vector3_t a, vector3_t b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); };
    const auto row = [&](int i) {
        return mix(values[i * width + x], values[i * width + x + 1], position[0] - static_cast<float>(x));
    };
    return mix(row(y), row(y + 1), position[1] - static_cast<float>(y));
}

// Flattens by leaving out the axis that the normal faces most, so the later division by that
// component is never by a tiny number.
chart_t Chart_OfFace(const mapLumps_t& lumps, int32_t surface) {
    const mapSurface_t& face = lumps.surfaces[surface];
    const vector3_t normal = face.vectors[2];
    const float dist = Vec3_Dot(normal, lumps.vertexes[face.vertexes.first].position);
    const int axis = Face_MainAxis(normal), u = (axis + 1) % 3, v = (axis + 2) % 3;

    chart_t chart = {surface};
    for (int i = 0; i < face.vertexes.count; ++i) {
        const vector3_t position = lumps.vertexes[face.vertexes.first + i].position;
        chart.vertexPlaces.push_back({position[u], position[v]});
    }
    chart.pointAt = [=](chartPlace_t place) {
        vector3_t position = AXIS_IDENTITY[u] * place[0] + AXIS_IDENTITY[v] * place[1];
        // The left-out coordinate is still 0 here, so the product covers the other two. For normal
        // (0, 0, 1) and dist 64, place (10, 20) gives (10, 20, 64).
        position[axis] = (dist - Vec3_Dot(normal, position)) / normal[axis];
        return surfacePoint_t{position, normal};
    };
    return chart;
}

// Parameters are stretched by the patch's size so that spacing means about the same as on a face:
// 0.5 of 128 is place 64. The function holds its own copy of the patch and can outlive the
// argument.
chart_t Chart_OfPatch(int32_t surface, const scenePatch_t& patch) {
    const std::array size = Patch_Size(patch);

    chart_t chart = {surface};
    for (int i = 0; i < std::ssize(patch.points); ++i) {
        const std::array parameters = Patch_ControlParameters(patch, i);
        chart.vertexPlaces.push_back({parameters[0] * size[0], parameters[1] * size[1]});
    }
    chart.pointAt = [=](chartPlace_t place) { return Patch_Evaluate(patch, place[0] / size[0], place[1] / size[1]); };
    return chart;
}

lattice_t Chart_Sample(const chart_t& chart, float spacing, int spread,
                       const std::function<std::optional<vector3_t>(surfacePoint_t)>& light) {
    lattice_t lattice = {spacing};
    // Each doubling has to run Cover again, as origin and size depend on the spacing. The
    // lattice's spacing can thus end up larger than the one asked for.
    for (Cover(lattice, chart); std::max(lattice.width, lattice.height) > LIGHTMAP_SIDE; Cover(lattice, chart))
        lattice.spacing *= 2;

    std::vector<std::optional<vector3_t>> samples;
    for (int i = 0; i < lattice.width * lattice.height; ++i)
        samples.push_back(SampleOver(chart, lattice.Place(i), lattice.spacing, spread, light));
    FillGaps(lattice, samples);

    // Gaps remain only if no sample had an answer; the whole lattice is then black.
    for (const std::optional<vector3_t>& sample : samples) lattice.values.push_back(sample.value_or(vector3_t{}));
    return lattice;
}
