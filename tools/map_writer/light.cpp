/*
 * Bakes light into a compiled map's lightmaps, vertex colours and light grid by casting rays.
 * Surfaces that take a lightmap become charts, and the world's surfaces that are not translucent
 * become triangles for the ray caster, each with a blocker at the same index. Direct light is
 * sampled over the charts first; each bounce then gathers light from the charts as the pass before
 * left them. Last, the samples are turned into bytes and packed. One baker_t holds the shared
 * state, which worker threads only read while each writes to slots of its own.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>

#include "base/geometry.h"
#include "base/scalar.h"
#include "base/text.h"
#include "formats/light_grid.h"
#include "map_writer/chart.h"
#include "map_writer/ray_caster.h"

namespace {

// The renderer multiplies stored light by 4, and textures by that, as the display shows both.
constexpr float STORED_WHITE = 64;
constexpr float DISPLAY_GAMMA = 2.2f;

// Samples sit this far in front of their surface, so that rays do not start on it and hit it at
// once.
constexpr float SAMPLE_LIFT = 0.75f;

// The triangles that stand for a patch in the shadows keep this close to its curve, well within the samples' lift:
// were they further off, the samples between their corners would lie behind them, in their shade.
constexpr float PATCH_TOLERANCE = SAMPLE_LIFT / 3;
constexpr int MOST_PATCH_STEPS = 64;  // between two control points

// Across a luxel, either way, so that a shadow's edge falls across the lightmap smoothly rather than in steps.
constexpr int DIRECT_SPREAD = 2;

// Each ray carries an equal share of the sun's colour, so a point from which three of the four get
// through receives three quarters of it.
constexpr int SUN_RAYS = 4;
constexpr float SUN_RADIUS = 0.012f;  // over its distance

// Bounced light changes slowly, so it is sampled less densely, and only the last bounce with all the rays.
constexpr float LUXELS_PER_BOUNCE_SAMPLE = 4;
constexpr int LAST_BOUNCE_RAYS = 160;
constexpr int EARLY_BOUNCE_RAYS = 24;
// In radians, about 137.5 degrees. Turning by it from ray to ray keeps the directions from lining
// up in spokes.
constexpr float GOLDEN_ANGLE = 2.39996323f;

constexpr int NO_CHART = -1;

// The light fades to nothing at `reach`, and no ray is cast from farther away.
struct pointLight_t {
    vector3_t origin;
    vector3_t color;
    float reach;
};

// What a ray learns from the triangle that stops it.
struct blocker_t {
    bool isSky;
    vector3_t albedo;
    // An index into the baker's charts, or NO_CHART, in which case `places` is not read.
    int chart;
    std::array<chartPlace_t, 3> places;
};

// `direct` and `bounced` run parallel to `charts`, and `blockers` to the triangles given to the
// caster. The two references must outlive the baker.
struct baker_t {
    const sceneLighting_t& lighting;
    const openTest_t& isOpen;
    std::vector<pointLight_t> lights;

    std::vector<chart_t> charts;
    std::vector<lattice_t> direct;
    std::vector<lattice_t> bounced;  // empty before the first bounce

    rayCaster_t caster;
    std::vector<blocker_t> blockers;
};

// Threads draw the next index from a shared counter, so each index is worked on once and a slow
// one does not hold up the rest. All threads are joined before the return, which lets callers
// capture locals by reference. The order is open, so work on one index must not touch what another
// writes, and an exception that leaves `work` ends the program.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next = 0;
    // The library may answer 0 where it cannot tell, and without a thread no work would be done.
    std::vector<std::thread> threads(std::max(std::thread::hardware_concurrency(), 1u));
    for (std::thread& thread : threads) {
        thread = std::thread{[&] {
            for (size_t i = next++; i < count; i = next++) work(i);
        }};
    }
    for (std::thread& thread : threads) thread.join();
}

vector3_t Tinted(vector3_t light, vector3_t tint) {
    return {light.x * tint.x, light.y * tint.y, light.z * tint.z};
}

std::vector<pointLight_t> PointLights(const mapScene_t& scene) {
    std::vector<pointLight_t> lights;
    for (const mapEntity_t& entity : scene.entities) {
        if (entity.className != "light" || !entity.origin) continue;

        vector3_t color = {1, 1, 1};
        // Components that cannot be read stay 1, so "0.5 0.2" gives a blue of 1.
        std::sscanf(Scene_KeyValue(entity.keys, "color").c_str(), "%f %f %f", &color.x, &color.y, &color.z);
        lights.push_back({*entity.origin, color, Str_ToFloatFinite(Scene_KeyValue(entity.keys, "light").c_str())});
    }
    return lights;
}

scenePatch_t PatchOf(const mapLumps_t& lumps, const mapSurface_t& surface) {
    scenePatch_t patch = {{}, surface.patchWidth, surface.patchHeight};
    for (int i = 0; i < surface.vertexes.count; ++i)
        patch.points.push_back(lumps.vertexes[surface.vertexes.first + i].position);
    return patch;
}

// The steps between two control points along a row and along a column.
using patchSteps_t = std::array<int, 2>;

// How far the edges of the triangles over a grid of that many steps stray from the patch at their middles, along its
// normal: the edges along its rows, those along its columns, and the diagonals of the cells.
struct patchStray_t {
    float alongRows = 0;
    float alongColumns = 0;
    float diagonals = 0;
};

// The cells of the grid, across and down.
std::array<int, 2> PatchCells(const mapSurface_t& surface, patchSteps_t steps) {
    // Three control points in a row have two spans between them, so two steps make four cells.
    return {(surface.patchWidth - 1) * steps[0], (surface.patchHeight - 1) * steps[1]};
}

patchStray_t PatchStray(const mapSurface_t& surface, const chart_t& chart, patchSteps_t steps) {
    const std::array cells = PatchCells(surface, steps);
    const int columns = cells[0], rows = cells[1];
    // The last vertex has the far corner's place, so scaling by it turns a column and a row, whole
    // or halfway, into a place on the chart.
    const chartPlace_t end = chart.vertexPlaces.back();
    const auto at = [&](float column, float row) {
        return chart.pointAt({end[0] * column / static_cast<float>(columns), end[1] * row / static_cast<float>(rows)});
    };
    // Only the distance along the normal counts, since a shift within the surface does not put
    // samples behind the triangles.
    const auto stray = [](const surfacePoint_t& middle, const surfacePoint_t& a, const surfacePoint_t& b) {
        return std::abs(Vec3_Dot(middle.position - (a.position + b.position) * 0.5f, middle.normal));
    };

    patchStray_t most;
    // Both loops run one past the last cell, as a grid has one more line than it has cells. The
    // conditions leave out edges that would reach beyond it.
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            const auto x = static_cast<float>(column), y = static_cast<float>(row);
            if (column < columns)
                most.alongRows = std::max(most.alongRows, stray(at(x + 0.5f, y), at(x, y), at(x + 1, y)));
            if (row < rows)
                most.alongColumns = std::max(most.alongColumns, stray(at(x, y + 0.5f), at(x, y), at(x, y + 1)));
            // The diagonal runs from (x + 1, y) to (x, y + 1), as in AddPatchBlockers. Were only
            // one of them changed, the edges measured would not be the edges used.
            if (column < columns && row < rows)
                most.diagonals = std::max(most.diagonals, stray(at(x + 0.5f, y + 0.5f), at(x + 1, y), at(x, y + 1)));
        }
    }
    return most;
}

// Steps are doubled along whichever way the triangles stray too far, and where only the diagonals do, along the
// way that the cells are the longer.
patchSteps_t PatchSteps(const mapSurface_t& surface, const chart_t& chart) {
    const chartPlace_t end = chart.vertexPlaces.back();
    patchSteps_t steps = {1, 1};
    for (;;) {
        const patchStray_t stray = PatchStray(surface, chart, steps);
        std::array grow = {stray.alongRows > PATCH_TOLERANCE, stray.alongColumns > PATCH_TOLERANCE};
        if (!grow[0] && !grow[1] && stray.diagonals > PATCH_TOLERANCE) {
            const auto [columns, rows] = PatchCells(surface, steps);
            // With a chart that ends at (120, 40) and two cells each way, a cell is 60 by 20, so
            // the steps across are doubled.
            grow[end[0] / static_cast<float>(columns) >= end[1] / static_cast<float>(rows) ? 0 : 1] = true;
        }
        // Steps double from 1, so they meet the limit exactly. A way that has reached it grows no
        // more, and the loop ends once nothing grows, even if the triangles still stray too far.
        for (int way = 0; way < 2; ++way) grow[way] = grow[way] && steps[way] < MOST_PATCH_STEPS;
        if (!grow[0] && !grow[1]) return steps;
        for (int way = 0; way < 2; ++way) steps[way] *= grow[way] ? 2 : 1;
    }
}

// Lays two triangles on each cell of the grid. Their corners are kept both as points, for the
// rays, and as places on the chart, for looking up the light where a ray hits.
void AddPatchBlockers(baker_t& baker, const mapSurface_t& surface, const chart_t& chart, blocker_t blocker) {
    const std::array cells = PatchCells(surface, PatchSteps(surface, chart));
    const int columns = cells[0], rows = cells[1];
    const auto place = [&](int column, int row) {
        // Divided out for each corner rather than summed step by step, so the last index gives
        // exactly 1 and the grid ends on the chart's edge.
        const auto share = [](int index, int count) { return static_cast<float>(index) / static_cast<float>(count); };
        return chartPlace_t{chart.vertexPlaces.back()[0] * share(column, columns),
                            chart.vertexPlaces.back()[1] * share(row, rows)};
    };

    for (int cell = 0; cell < columns * rows; ++cell) {
        const int x = cell % columns, y = cell / columns;
        // Both triangles have the cell's diagonal in common and differ in the third corner only.
        for (const chartPlace_t third : {place(x, y), place(x + 1, y + 1)}) {
            blocker.places = {place(x + 1, y), place(x, y + 1), third};
            baker.blockers.push_back(blocker);
            rayTriangle_t& triangle = baker.caster.triangles.emplace_back();
            for (int i = 0; i < 3; ++i) triangle[i] = chart.pointAt(blocker.places[i]).position;
        }
    }
}

void AddIndexedBlockers(baker_t& baker, const mapLumps_t& lumps, const mapSurface_t& surface, const chart_t& chart,
                        blocker_t blocker) {
    // Indexes count from the surface's first vertex, and so do the chart's places. A surface
    // without indexes, such as a flare, adds nothing.
    for (int first = 0; first < surface.indexes.count; first += 3) {
        rayTriangle_t& triangle = baker.caster.triangles.emplace_back();
        for (int i = 0; i < 3; ++i) {
            const int32_t vertex = lumps.indexes[surface.indexes.first + first + i];
            triangle[i] = lumps.vertexes[surface.vertexes.first + vertex].position;
            if (blocker.chart != NO_CHART) blocker.places[i] = chart.vertexPlaces[vertex];
        }
        baker.blockers.push_back(blocker);
    }
}

// The depth along the normal of the model that the surface belongs to, or 0 for the world's.
float ModelDepth(const mapLumps_t& lumps, int32_t surface, vector3_t normal) {
    for (const mapSubmodel_t& model : std::span{lumps.submodels}.subspan(1)) {
        if (surface < model.surfaces.first || surface - model.surfaces.first >= model.surfaces.count) continue;
        const vector3_t size = model.bounds.maxs - model.bounds.mins;
        // The extent of the model's box along the normal: for a box of 64 by 8 by 128, a face
        // along x gets 64 and one along y gets 8.
        return std::abs(normal.x) * size.x + std::abs(normal.y) * size.y + std::abs(normal.z) * size.z;
    }
    return 0;
}

// Only the world casts shadows: the other models move.
void AddSurface(baker_t& baker, const mapLumps_t& lumps, int32_t number, const sceneLook_t& look) {
    const mapSurface_t& surface = lumps.surfaces[number];
    const mapShader_t& shader = lumps.shaders[surface.shader];

    // Meshes and flares keep this bare chart, which has no `pointAt`, and so get no lightmap.
    chart_t chart = {number};
    if (surface.kind == MAPSURF_PLANAR) chart = Chart_OfFace(lumps, number);
    if (surface.kind == MAPSURF_PATCH) chart = Chart_OfPatch(number, PatchOf(lumps, surface));
    if (surface.kind == MAPSURF_PLANAR) chart.retreat = ModelDepth(lumps, number, surface.vectors[2]);

    blocker_t blocker = {(shader.surfaceFlags & SURF_SKY) != 0, look.Material(shader.name).albedo, NO_CHART};
    if (chart.pointAt && !(shader.surfaceFlags & (SURF_NOLIGHTMAP | SURF_SKY))) {
        // Taken before the push, so it is the index that the chart is about to get.
        blocker.chart = static_cast<int>(baker.charts.size());
        baker.charts.push_back(chart);
    }

    // The world's surfaces are numbered from 0, so one at or past their count belongs to another
    // model. Such a surface, like a translucent one, may have got its chart above and is lit, but
    // stops no ray. Sky surfaces do go on to become blockers, which is how a ray learns that it
    // has reached the sky.
    if (number >= lumps.submodels[0].surfaces.count || shader.contents & CONTENTS_TRANSLUCENT) return;
    if (surface.kind == MAPSURF_PATCH) return AddPatchBlockers(baker, surface, chart, blocker);
    AddIndexedBlockers(baker, lumps, surface, chart, blocker);
}

// One of `count` directions round `center`, whose sines from it cover a disc of that radius evenly.
vector3_t SpreadDirection(vector3_t center, const perpendiculars_t& across, float radius, int index, int count,
                          float turn) {
    // The root spaces the rays evenly by area: with a radius of 1 and four rays, the sines are
    // 0.35, 0.61, 0.79 and 0.94. The added half keeps even the last below the radius, so up to a
    // radius of 1 there is no root of a negative number below.
    const float sine = radius * std::sqrt((static_cast<float>(index) + 0.5f) / static_cast<float>(count));
    const float angle = static_cast<float>(index) * GOLDEN_ANGLE + turn;
    return (across.right * Math_Cos(angle) + across.up * Math_Sin(angle)) * sine + center * std::sqrt(1 - sine * sine);
}

// Calls `receive` with the direction and the colour of each light that the point sees and that it faces, if it does.
void ForEachLight(const baker_t& baker, vector3_t point, vector3_t facing, auto receive) {
    const sceneLighting_t& lighting = baker.lighting;
    // A `facing` of zero has a dot product of 0 with any direction and passes both this test and
    // the one for point lights. GridPoint uses that to gather light from all round.
    if (lighting.sunColor != vector3_t{} && Vec3_Dot(facing, lighting.sunDirection) >= 0) {
        const perpendiculars_t across = Vec3_MakePerpendiculars(lighting.sunDirection);
        for (int i = 0; i < SUN_RAYS; ++i) {
            const vector3_t direction = SpreadDirection(lighting.sunDirection, across, SUN_RADIUS, i, SUN_RAYS, 0);
            const std::optional hit = RayCaster_Cast(baker.caster, point, direction, MAX_MAP_EXTENT);
            // Sunlight counts where the ray meets a sky surface or nothing at all.
            if (!hit || baker.blockers[hit->triangle].isSky) receive(direction, lighting.sunColor / SUN_RAYS);
        }
    }

    for (const pointLight_t& light : baker.lights) {
        vector3_t direction = light.origin - point;
        const float distance = Vec3_Normalize(direction);
        // This also keeps out a light with a reach of 0, by which the next line would divide.
        if (distance >= light.reach || Vec3_Dot(facing, direction) < 0) continue;

        // Squared, so at half the reach a quarter of the colour is left.
        const float nearness = 1 - distance / light.reach;
        // The ray ends at the light, so what stands behind the light casts no shadow here.
        if (!RayCaster_Cast(baker.caster, point, direction, distance))
            receive(direction, light.color * (nearness * nearness));
    }
}

vector3_t DirectLight(const baker_t& baker, const surfacePoint_t& point) {
    vector3_t sum = {};
    ForEachLight(baker, point.position, point.normal, [&](vector3_t direction, vector3_t color) {
        // The sun's rays are spread, so one may come from just behind a surface that faces the
        // sun's centre. Without the lower bound it would take light away.
        sum += color * std::max(Vec3_Dot(direction, point.normal), 0.0f);
    });
    return sum;
}

vector3_t LightOnChart(const baker_t& baker, size_t chart, chartPlace_t place) {
    // Ambient light stands in for the bounced until the first bounce is done, and for good when
    // there are no bounces.
    return baker.direct[chart].Interpolate(place) +
           (baker.bounced.empty() ? baker.lighting.ambient : baker.bounced[chart].Interpolate(place));
}

vector3_t LightAlongRay(const baker_t& baker, vector3_t origin, vector3_t direction) {
    const std::optional hit = RayCaster_Cast(baker.caster, origin, direction, MAX_MAP_EXTENT);
    if (!hit || baker.blockers[hit->triangle].isSky) return baker.lighting.skyColor;

    const blocker_t& blocker = baker.blockers[hit->triangle];
    // A surface without a chart, such as a mesh, has no samples to look up, so ambient light is
    // taken to fall on it.
    if (blocker.chart == NO_CHART) return Tinted(baker.lighting.ambient, blocker.albedo);

    // Blends the places of the corners by the hit's weights, which is right only while `places`
    // keeps the order of the triangle's points.
    chartPlace_t place = {};
    for (int i = 0; i < 3; ++i)
        for (int axis = 0; axis < 2; ++axis) place[axis] += blocker.places[i][axis] * hit->weights[i];
    return Tinted(LightOnChart(baker, blocker.chart, place), blocker.albedo);
}

// The rays are turned by an amount that depends only on the place, so that neighbouring charts agree.
vector3_t BouncedLight(const baker_t& baker, const surfacePoint_t& point, int rays = LAST_BOUNCE_RAYS) {
    // Gives vertexes and grid points the same ambient light that LightOnChart uses when no bounce
    // has run.
    if (baker.lighting.bounces == 0) return baker.lighting.ambient;

    const float turn =
        std::round(point.position.x) + std::round(point.position.y) * 3 + std::round(point.position.z) * 7;
    const perpendiculars_t across = Vec3_MakePerpendiculars(point.normal);
    vector3_t sum = {};
    // With a radius of 1, the directions cover the half-space in front and crowd towards the
    // normal just as a cosine would weight them, so a plain average is enough.
    for (int i = 0; i < rays; ++i)
        sum += LightAlongRay(baker, point.position, SpreadDirection(point.normal, across, 1, i, rays, turn));
    return sum / static_cast<float>(rays);
}

// Where a point of the chart is lit: a little in front of it, or as far back as its model may stand where that lies
// in something solid. None when it is shut in.
std::optional<vector3_t> LitPosition(const baker_t& baker, const chart_t& chart, const surfacePoint_t& point) {
    constexpr float FIRST_STEP_BACK = 1;
    // Without a normal there is no front to move to, so the point counts as shut in.
    if (point.normal == vector3_t{}) return std::nullopt;
    // Goes back by 0, 1, 2, 4 and so on up to the retreat: with a retreat of 5, the offsets along
    // the normal are 0.75, -0.25, -1.25 and -3.25. The lower bound of one step gets the loop off
    // 0, which doubling would not. A retreat of 0 leaves a single try.
    for (float back = 0; back <= chart.retreat; back = std::max(back * 2, FIRST_STEP_BACK)) {
        const vector3_t position = point.position + point.normal * (SAMPLE_LIFT - back);
        if (baker.isOpen(position)) return position;
    }
    return std::nullopt;
}

std::vector<lattice_t> SampleCharts(const baker_t& baker, float spacing, int spread, auto light) {
    // Sized before the threads start, so that each chart's lattice is written to its own entry
    // without a lock. `light` is called from several threads at once.
    std::vector<lattice_t> lattices(baker.charts.size());
    ForEachInParallel(lattices.size(), [&](size_t i) {
        const chart_t& chart = baker.charts[i];
        lattices[i] =
            Chart_Sample(chart, spacing, spread, [&](const surfacePoint_t& point) -> std::optional<vector3_t> {
                const std::optional position = LitPosition(baker, chart, point);
                if (!position) return std::nullopt;
                return light(surfacePoint_t{*position, point.normal});
            });
    });
    return lattices;
}

void Bake(baker_t& baker) {
    const sceneLighting_t& lighting = baker.lighting;
    // Has to be complete before the first bounce, whose rays read it from the charts they hit.
    baker.direct = SampleCharts(baker, lighting.luxelSize, DIRECT_SPREAD,
                                [&](const surfacePoint_t& point) { return DirectLight(baker, point); });

    for (int bounce = 1; bounce <= lighting.bounces; ++bounce) {
        // With three bounces, the passes cast 24, 24 and 160 rays for each sample.
        const int rays = bounce == lighting.bounces ? LAST_BOUNCE_RAYS : EARLY_BOUNCE_RAYS;
        // The new lattices replace the old only when all are done, so a whole pass reads the same
        // state while it runs. LightOnChart adds the direct light in each pass, so the last one
        // already holds the light of all bounces and the passes are not summed.
        baker.bounced = SampleCharts(baker, lighting.luxelSize * LUXELS_PER_BOUNCE_SAMPLE, 1,
                                     [&](const surfacePoint_t& point) { return BouncedLight(baker, point, rays); });
    }
}

void StoreLight(vector3_t light, uint8_t* rgb) {
    for (int i = 0; i < 3; ++i) {
        // A light of 1 becomes 64 and one of 2 becomes 88, so the byte is full only at about 21.
        // Negative light is raised to 0 first, as a fractional power of it is not a number.
        const float level = STORED_WHITE * std::pow(std::max(light[i], 0.0f), 1 / DISPLAY_GAMMA);
        rgb[i] = static_cast<uint8_t>(std::clamp(Math_FloatToInt(level + 0.5f), 0, UINT8_MAX));
    }
}

void StoreVertexLight(vector3_t light, worldVertex_t& vertex) {
    StoreLight(light, vertex.color);
    vertex.color[3] = UINT8_MAX;
}

// Puts the chart into the last lightmap, with its first sample at that pixel.
void StoreChart(const baker_t& baker, size_t number, int left, int top, mapLumps_t& lumps) {
    const chart_t& chart = baker.charts[number];
    const lattice_t& lattice = baker.direct[number];
    // Taken anew for each chart, as adding a lightmap may move the pixels.
    const std::span pixels = std::span{lumps.lightmaps}.last(LIGHTMAP_BYTES);
    for (int i = 0; i < lattice.width * lattice.height; ++i) {
        // Samples lie row by row. With left 10, top 5 and a lattice 8 wide, sample 19 is in row 2
        // and column 3 and goes to x 13, y 7.
        const int pixel = (top + i / lattice.width) * LIGHTMAP_SIDE + left + i % lattice.width;
        StoreLight(LightOnChart(baker, number, lattice.Place(i)), &pixels[3 * pixel]);
    }

    mapSurface_t& surface = lumps.surfaces[chart.surface];
    surface.lightmap = static_cast<int32_t>(lumps.lightmaps.size() / LIGHTMAP_BYTES) - 1;
    for (size_t i = 0; i < chart.vertexPlaces.size(); ++i) {
        worldVertex_t& vertex = lumps.vertexes[surface.vertexes.first + i];
        const chartPlace_t position = lattice.Position(chart.vertexPlaces[i]);
        // The half aims at the middle of a pixel: position 0 with left 10 lies 10.5 pixels in.
        vertex.lightmap[0] = (static_cast<float>(left) + position[0] + 0.5f) / LIGHTMAP_SIDE;
        vertex.lightmap[1] = (static_cast<float>(top) + position[1] + 0.5f) / LIGHTMAP_SIDE;
        StoreVertexLight(LightOnChart(baker, number, chart.vertexPlaces[i]), vertex);
    }
}

// On shelves, the tallest first.
void StoreLightmaps(const baker_t& baker, mapLumps_t& lumps) {
    std::vector<size_t> order(baker.charts.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so charts of equal height keep their order and the same map gives the same layout.
    std::ranges::stable_sort(order, std::greater{}, [&baker](size_t i) { return baker.direct[i].height; });

    // Set as though a full lightmap had just been left, so the first chart opens both a shelf and
    // a lightmap.
    int left = LIGHTMAP_SIDE, top = 0, bottom = LIGHTMAP_SIDE;
    for (const size_t chart : order) {
        const lattice_t& lattice = baker.direct[chart];
        if (left + lattice.width > LIGHTMAP_SIDE) {
            left = 0;
            // The first chart on a shelf sets its height, and none that follows is taller. Were
            // the side 100, full-width charts 60, 30 and 20 high would start at 0, at 60 and, as
            // 90 + 20 is too much, at 0 of a new lightmap. A top of 0 therefore always calls for
            // new pixels.
            top = bottom + lattice.height > LIGHTMAP_SIDE ? 0 : bottom;
            bottom = top + lattice.height;
            if (top == 0) lumps.lightmaps.resize(lumps.lightmaps.size() + LIGHTMAP_BYTES);
        }
        StoreChart(baker, chart, left, top, lumps);
        left += lattice.width;
    }
}

// Meshes have no chart and are lit here, vertex by vertex. The others get plain white, which
// remains on those without a lightmap. Surfaces are handled in parallel, so no two may share a
// vertex.
void LightVertexes(const baker_t& baker, const mapSurface_t& surface, mapLumps_t& lumps) {
    for (worldVertex_t& vertex : std::span{lumps.vertexes}.subspan(surface.vertexes.first, surface.vertexes.count)) {
        const surfacePoint_t point = {vertex.position + vertex.normal * SAMPLE_LIFT, vertex.normal};
        const bool isLit = surface.kind == MAPSURF_TRIANGLES;
        StoreVertexLight(isLit ? DirectLight(baker, point) + BouncedLight(baker, point) : vector3_t{1, 1, 1}, vertex);
    }
}

// A point inside a wall is black, which tells the renderer to pass it over.
mapGridPoint_t GridPoint(const baker_t& baker, vector3_t point) {
    if (!baker.isOpen(point)) return {};

    vector3_t directed = {}, toLight = {};
    ForEachLight(baker, point, {}, [&](vector3_t direction, vector3_t color) {
        directed += color;
        // Weighted by brightness, so the stored direction leans towards the strongest light.
        toLight += direction * Vec3_Length(color);
    });
    const vector3_t up = AXIS_IDENTITY[2];
    const vector3_t ambient = (BouncedLight(baker, {point, up}) + BouncedLight(baker, {point, -up})) * 0.5f;

    mapGridPoint_t stored;
    StoreLight(ambient, stored.ambient);
    // Stored light does not add up linearly, so the directed part is the difference of two stored
    // levels. Ambient and directed light of 1 each give 64 and 88, which leaves 24 to store rather
    // than 64.
    StoreLight(ambient + directed, stored.directed);
    for (int i = 0; i < 3; ++i) {
        stored.directed[i] -= stored.ambient[i];
        // Raised only after the subtraction, which needs the true level. An open point in full
        // darkness thus gets 1 and is not taken for one inside a wall.
        stored.ambient[i] = std::max<uint8_t>(stored.ambient[i], 1);
    }

    const auto angleByte = [](float radians) {
        // A full turn has 256 steps: a right angle is 64, and a negative one wraps round to 192.
        return static_cast<uint8_t>(Math_FloatToInt(std::round(radians * 128 / MATH_PI)));
    };
    // First the angle away from straight up, then the turn about the vertical, counted from x.
    stored.direction[0] = angleByte(Math_Atan2(std::hypot(toLight.x, toLight.y), toLight.z));
    stored.direction[1] = angleByte(Math_Atan2(toLight.y, toLight.x));
    return stored;
}

void StoreLightGrid(const baker_t& baker, mapLumps_t& lumps) {
    const lightGridLayout_t grid = Map_LightGridLayout(lumps.submodels[0].bounds, DEFAULT_LIGHT_GRID_SPACING);
    lumps.lightGrid.resize(static_cast<size_t>(grid.PointCount()));

    ForEachInParallel(lumps.lightGrid.size(), [&](size_t number) {
        vector3_t point = grid.origin;
        // Takes the number apart with x running fastest: for counts of 4, 3 and 2, number 17 gives
        // 1, then 1 from the remaining 4, then 1 from the remaining 1.
        for (size_t axis = 0, rest = number; axis < 3; rest /= grid.counts[axis++])
            point[axis] += static_cast<float>(rest % grid.counts[axis]) * DEFAULT_LIGHT_GRID_SPACING[axis];
        lumps.lightGrid[number] = GridPoint(baker, point);
    });
}

}  // namespace

void MapWriter_Light(mapLumps_t& lumps, const mapScene_t& scene, const sceneLook_t& look, const openTest_t& isOpen) {
    baker_t baker = {look.lighting, isOpen, PointLights(scene)};
    for (int32_t i = 0; i < std::ssize(lumps.surfaces); ++i) AddSurface(baker, lumps, i, look);
    // The triangles are moved out to build the caster, so all surfaces must have been added by
    // now, and no ray may be cast before.
    baker.caster = RayCaster_Build(std::move(baker.caster.triangles));

    Bake(baker);
    // Has to run before StoreLightmaps, which replaces the white on charted surfaces with their
    // light. The other way round, that light would be lost.
    ForEachInParallel(lumps.surfaces.size(), [&](size_t i) { LightVertexes(baker, lumps.surfaces[i], lumps); });
    StoreLightmaps(baker, lumps);
    StoreLightGrid(baker, lumps);
}
