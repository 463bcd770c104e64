/*
 * Draws the sky as a box round the eye, limited to the parts that the batch's sky surfaces cover.
 * The triangles of the batch are cut along the box's edges and projected onto its sides, which
 * gives a rectangle of s and t for each side. That must be finished before anything is drawn,
 * because the same batch is then refilled with grid cells for the outer box and after it for the
 * clouds. The cloud coordinates come from a table that has to be filled beforehand. Drawing sky
 * also marks the view, and the sun appears only in a view so marked.
 */
#include "renderer/backend/sky.h"

#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/frame.h"
#include "renderer/images/image.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline.h"

namespace {

// A side runs from -1 to 1 in s and t, and has this many cells each way from its middle.
constexpr int HALF_CELLS = 4;
constexpr int SIDE_POINTS = 2 * HALF_CELLS + 1;

// A little more than the root of 3: the box's corners lie just inside the far plane.
constexpr float FAR_OVER_BOX_SIZE = 1.75f;

// The clouds are a sphere round a world of this radius, whose top the eye stands on.
constexpr float WORLD_RADIUS = 4096;

constexpr float ON_PLANE_DISTANCE = 0.1f;
constexpr float MIN_DEPTH = 0.001f;

struct skySide_t {
    // The order of the sides is +x, -x, +y, -y, +z, -z, which `SideOf` relies on. The images are
    // numbered differently: -x takes image 2 and +y image 1.
    axis_t axes;  // s, t and outwards
    int image;
};

constexpr std::array<skySide_t, SKY_SIDE_COUNT> SIDES = {{
    {{{{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}}, 0},
    {{{{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}}}, 2},
    {{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, 1},
    {{{{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, 3},
    {{{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}}, 4},
    {{{{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}}, 5},
}};
// Last in `SIDES`, so a loop that stops before it covers all the sides that have clouds.
constexpr int BOTTOM_SIDE = 5;

// Through the eye and the box's edges: what no plane cuts lies on one side.
constexpr std::array<vector3_t, 6> CUTTING_PLANES = {
    {{1, 1, 0}, {1, -1, 0}, {0, -1, 1}, {0, 1, 1}, {1, 0, 1}, {-1, 0, 1}}};

// Of a triangle relative to the eye. A cut adds one point, or by rounding doubles their number at the worst.
struct skyPolygon_t {
    std::array<vector3_t, 3 << CUTTING_PLANES.size()> points;
    int count = 0;

    void Add(vector3_t point) { points[count++] = point; }
    std::span<const vector3_t> Points() const { return std::span{points}.first(count); }
};

// What the sky surfaces cover of each side, with x as s and y as t.
using coverage_t = std::array<bounds_t, SKY_SIDE_COUNT>;

using sideTexCoords_t = std::array<std::array<texCoord_t, SIDE_POINTS>, SIDE_POINTS>;

// Image rows run downwards: row 0, the lowest, gets a t of 1, and row 8 gets 0.
constexpr sideTexCoords_t BOX_TEXCOORDS = [] {
    constexpr float STEP = 1.0f / (SIDE_POINTS - 1);
    sideTexCoords_t table = {};
    for (int row = 0; row < SIDE_POINTS; ++row)
        for (int column = 0; column < SIDE_POINTS; ++column)
            table[row][column] = {static_cast<float>(column) * STEP, 1 - static_cast<float>(row) * STEP};
    return table;
}();

// One table for all skies: the height given last holds for every cloud layer drawn afterwards.
std::array<sideTexCoords_t, SKY_SIDE_COUNT> cloudTexCoords;

// A point of a side's grid, on a box of half-size 1.
vector3_t R_SkyVector(int side, int row, int column) {
    const auto coordinate = [](int index) { return static_cast<float>(index - HALF_CELLS) / HALF_CELLS; };
    return R_NormalToWorld({coordinate(column), coordinate(row), 1}, SIDES[side].axes);
}

// With a far plane at 1750 the box's half-size is 1000, and its corners lie about 1732 away.
float BoxSize() {
    return backEnd.view.zFar / FAR_OVER_BOX_SIZE;
}

// The largest part picks the axis and its sign the side: (3, -5, 1) gives 2 * 1 + 1 = 3, which is
// -y. A tie for the largest goes to z.
int SideOf(vector3_t direction) {
    const vector3_t size = {std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)};
    const int axis = size.x > size.y && size.x > size.z ? 0 : size.y > size.x && size.y > size.z ? 1 : 2;
    return 2 * axis + (direction[axis] < 0);
}

void Cover(std::span<const vector3_t> polygon, coverage_t& coverage) {
    vector3_t sum = {};
    for (const vector3_t point : polygon) sum += point;

    // After the cuts the polygon lies within one side, so the sum of its points is enough to tell
    // which.
    const int side = SideOf(sum);
    for (const vector3_t point : polygon) {
        const vector3_t local = Vec3_RotateByAxis(point, SIDES[side].axes);
        // Dividing by the depth projects the point onto the side at distance 1. Points almost
        // level with the eye are left out, as the division would blow them up.
        if (local.z >= MIN_DEPTH) Bounds_AddPoint(local / local.z, coverage[side]);
    }
}

// Cuts the polygon by one plane per stage and passes the pieces on, so up to 64 pieces may reach
// `Cover`.
void RB_ClipSkyPolygon(std::span<const vector3_t> polygon, size_t stage, coverage_t& coverage) {
    if (stage == CUTTING_PLANES.size()) return Cover(polygon, coverage);

    const auto distance = [stage](vector3_t point) { return Vec3_Dot(point, CUTTING_PLANES[stage]); };
    const auto isFront = [&](vector3_t point) { return distance(point) > ON_PLANE_DISTANCE; };
    const auto isBack = [&](vector3_t point) { return distance(point) < -ON_PLANE_DISTANCE; };
    // A polygon that does not reach clearly to both sides of the plane goes on whole, which avoids
    // slivers.
    if (std::none_of(polygon.begin(), polygon.end(), isFront) || std::none_of(polygon.begin(), polygon.end(), isBack))
        return RB_ClipSkyPolygon(polygon, stage + 1, coverage);

    skyPolygon_t front, back;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const vector3_t point = polygon[i];
        const vector3_t next = polygon[(i + 1) % polygon.size()];
        // A point within the tolerance of the plane goes to both pieces, so an edge that ends
        // there needs no crossing point.
        if (!isBack(point)) front.Add(point);
        if (!isFront(point)) back.Add(point);
        if (!(isFront(point) && isBack(next)) && !(isBack(point) && isFront(next))) continue;

        // With distances of 3 and -1 the crossing lies 3 / 4 of the way to the next point. The
        // signs differ here, so the divisor cannot be zero.
        const vector3_t crossing = point + (next - point) * (distance(point) / (distance(point) - distance(next)));
        front.Add(crossing);
        back.Add(crossing);
    }
    RB_ClipSkyPolygon(front.Points(), stage + 1, coverage);
    RB_ClipSkyPolygon(back.Points(), stage + 1, coverage);
}

coverage_t CoverageOfBatch() {
    coverage_t coverage;
    coverage.fill(Bounds_Clear());

    // Taken relative to the eye, because the cutting planes all pass through it.
    const auto corner = [](int index) { return tess.positions[tess.indexes[index]] - backEnd.view.orient.origin; };
    for (int i = 0; i + 2 < tess.usedIndexes; i += 3)
        RB_ClipSkyPolygon(std::array{corner(i), corner(i + 1), corner(i + 2)}, 0, coverage);
    return coverage;
}

// Culls only if one plane has all four corners behind it. A side that is outside in some other way
// is still drawn, which costs time but leaves no hole.
bool IsOutOfView(const std::array<vector3_t, 4>& corners) {
    if (r_nocull->intValue) return false;

    for (const plane_t& plane : backEnd.view.Sides()) {
        const auto isBehind = [&plane](vector3_t corner) { return Plane_Distance(plane, corner) < 0; };
        if (std::all_of(corners.begin(), corners.end(), isBehind)) return true;
    }
    return false;
}

// Adds the cells of one side that the sky surfaces touch.
void AddSide(int side, const bounds_t& covered, const sideTexCoords_t& texCoords) {
    // Clamped before it becomes an integer, so that huge bounds cannot overflow; the result is a
    // grid line from 0 to 8.
    const auto line = [](float cells) {
        return Math_FloatToInt(Math_ClampFloat(-HALF_CELLS, HALF_CELLS, cells)) + HALF_CELLS;
    };
    const int left = line(std::floor(covered.mins.x * HALF_CELLS));
    const int right = line(std::ceil(covered.maxs.x * HALF_CELLS));
    const int bottom = line(std::floor(covered.mins.y * HALF_CELLS));
    const int top = line(std::ceil(covered.maxs.y * HALF_CELLS));
    if (left >= right || bottom >= top) return;

    const auto point = [side](int row, int column) {
        return backEnd.view.orient.origin + R_SkyVector(side, row, column) * BoxSize();
    };
    if (IsOutOfView({point(bottom, left), point(bottom, right), point(top, left), point(top, right)})) return;

    const int width = right - left + 1;
    for (int row = bottom; row <= top; ++row) {
        for (int column = left; column <= right; ++column) {
            const int i = tess.usedVertexes++;
            tess.positions[i] = point(row, column);
            tess.normals[i] = -SIDES[side].axes[2];
            tess.texCoords[TEXCOORDS_SURFACE][i] = texCoords[row][column];
            tess.colors[i] = RGBA_WHITE;
            if (row == top || column == right) continue;

            // These refer ahead to the next row, which is added later in the loop. With a width of
            // 6, the first cell is 0, 6, 1 and 6, 7, 1.
            for (const int step : {0, width, 1, width, width + 1, 1}) tess.indexes[tess.usedIndexes++] = i + step;
        }
    }
}

void DrawOuterBox(const shaderRecord_t& shader, const coverage_t& coverage) {
    if (!shader.outerSky[0] || shader.outerSky[0] == standardImages.missing) return;

    for (int side = 0; side < SKY_SIDE_COUNT; ++side) {
        // Each side has an image of its own, so each is a separate draw with an emptied batch.
        tess.usedIndexes = tess.usedVertexes = 0;
        AddSide(side, coverage[side], BOX_TEXCOORDS);
        if (tess.usedIndexes == 0) continue;

        RB_DrawTextured(vk_pipes.sky_pipe, shader.outerSky[SIDES[side].image], tess.texCoords[TEXCOORDS_SURFACE].data(),
                        true);
    }
}

void DrawClouds(const shaderRecord_t& shader, const coverage_t& coverage) {
    if (shader.cloudHeight == 0 || shader.stages.empty()) return;

    tess.usedIndexes = tess.usedVertexes = 0;
    // All sides share the shader's stages, so they are gathered into one batch and drawn together.
    for (int side = 0; side < BOTTOM_SIDE; ++side) AddSide(side, coverage[side], cloudTexCoords[side]);
    if (tess.usedIndexes > 0) RB_IterateStages();
}

texCoord_t CloudTexCoord(vector3_t ray, float height) {
    const double lengthSquared = Vec3_LengthSquared(ray);
    const double lift = double{WORLD_RADIUS} * ray.z;
    // The larger root of |ray * reach + (0, 0, WORLD_RADIUS)| = WORLD_RADIUS + height. Straight
    // up, with a height of 512, it is 4608 - 4096 = 512. Doubles keep the digits that subtracting
    // two nearly equal numbers would lose.
    const double reach =
        (std::sqrt(lengthSquared * height * (2.0 * WORLD_RADIUS + height) + lift * lift) - lift) / lengthSquared;

    const vector3_t fromCenter = Vec3_Normalized(ray * static_cast<float>(reach) + vector3_t{0, 0, WORLD_RADIUS});
    return {Math_AcosSafe(fromCenter.x), Math_AcosSafe(fromCenter.y)};
}

}  // namespace

void R_InitSkyTexCoords(float cloudHeight) {
    for (int side = 0; side < SKY_SIDE_COUNT; ++side)
        for (int row = 0; row < SIDE_POINTS; ++row)
            for (int column = 0; column < SIDE_POINTS; ++column)
                cloudTexCoords[side][row][column] = CloudTexCoord(R_SkyVector(side, row, column), cloudHeight);
}

void RB_SkyStageIterator() {
    if (R_UsesFastSky()) return;

    // Must come first: drawing the box overwrites the batch's positions and indexes.
    const coverage_t coverage = CoverageOfBatch();
    // At the farthest depth the world covers the sky; `r_showsky` brings it in front instead.
    backEnd.depthRange = r_showsky->intValue ? DEPTH_RANGE_NEAREST : DEPTH_RANGE_FARTHEST;
    DrawOuterBox(*tess.shader, coverage);
    DrawClouds(*tess.shader, coverage);
    backEnd.depthRange = DEPTH_RANGE_NORMAL;
    backEnd.skyDrawnInView = true;
}

void RB_DrawSun(float scale, const shaderRecord_t& shader) {
    if (!backEnd.skyDrawnInView) return;

    const vector3_t direction = renderer.sunDirection;
    // The quad lies one box size away, so its half-width is `scale` times that distance: 100 at
    // 1000 for a scale of 0.1.
    const vector3_t left = Vec3_Perpendicular(direction) * (scale * BoxSize());

    backEnd.depthRange = DEPTH_RANGE_FARTHEST;
    RB_BeginSurface(&shader, 0);
    RB_AddQuad(backEnd.view.orient.origin + direction * BoxSize(), left, Vec3_Cross(direction, left), RGBA_WHITE);
    RB_EndSurface();
    backEnd.depthRange = DEPTH_RANGE_NORMAL;
}
