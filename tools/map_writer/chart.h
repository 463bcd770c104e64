// A face or a patch laid flat, in world units, and the light that falls on it as lattices of samples.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "map_writer/drawing.h"

using chartPlace_t = std::array<float, 2>;

struct chart_t {
    int32_t surface;
    std::vector<chartPlace_t> vertexPlaces;

    // A face goes on beyond its edges, so that those in one plane agree along them.
    std::function<surfacePoint_t(chartPlace_t place)> pointAt;

    // How far back along its normal the surface's model may stand from where it is built: 0 for the world. A face of
    // a mover that lies against something solid is seen only once it has moved away, and is lit as though it had.
    float retreat = 0;
};

struct lattice_t {
    float spacing;
    chartPlace_t origin;  // of the first sample
    int width = 0;
    int height = 0;
    std::vector<vector3_t> values;

    chartPlace_t Place(int sample) const;

    // In samples, from the first.
    chartPlace_t Position(chartPlace_t place) const;

    vector3_t Interpolate(chartPlace_t place) const;
};

chart_t Chart_OfFace(const mapLumps_t& lumps, int32_t surface);
chart_t Chart_OfPatch(int32_t surface, const scenePatch_t& patch);

// Covers the chart, no more than LIGHTMAP_SIDE across. A sample is the mean of the answers of `light` at `spread` by
// `spread` points over its square, so that the edge of a shadow crosses the lattice smoothly. Where `light` has no
// answer, the neighbours' is used.
lattice_t Chart_Sample(const chart_t& chart, float spacing, int spread,
                       const std::function<std::optional<vector3_t>(surfacePoint_t)>& light);
