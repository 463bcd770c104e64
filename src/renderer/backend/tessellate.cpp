/*
 * Turns surfaces of every kind into vertexes and indexes of the shared batch `tess`. One
 * dispatcher first tries to queue a mesh that is already in the static world buffer, and otherwise
 * leaves static batching and calls the function for the surface's kind. Triangles and polygons are
 * added whole after a check for room, while grids are thinned by distance and cut into pieces that
 * fit. The counts for the static buffer repeat the grid's cutting without writing anything, so the
 * two must be changed together.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/backend/effects.h"
#include "renderer/imports.h"
#include "renderer/models/surfaces.h"
#include "renderer/variables.h"
#include "renderer/vulkan/flares.h"
#include "renderer/vulkan/static_world.h"
#include "renderer/world/surfaces.h"

namespace {

constexpr int QUAD_INDEXES = 6;

// Makes no check for room: the caller must have done so for all the vertexes it adds.
void AddVertex(const worldVertex_t& vertex) {
    const int i = tess.usedVertexes++;
    tess.positions[i] = vertex.position;
    tess.normals[i] = vertex.normal;
    tess.texCoords[TEXCOORDS_SURFACE][i] = std::bit_cast<texCoord_t>(vertex.st);
    tess.texCoords[TEXCOORDS_LIGHTMAP][i] = std::bit_cast<texCoord_t>(vertex.lightmap);
    tess.colors[i] = std::bit_cast<rgba_t>(vertex.color);
}

void AddTriangle(int a, int b, int c) {
    for (const int vertex : {a, b, c}) tess.indexes[tess.usedIndexes++] = vertex;
}

// Faces too: their normals were filled in when they were loaded.
void RB_TessTriangles(const triangleSurface_t& surface, uint32_t lightBits) {
    RB_CheckOverflow(static_cast<int>(surface.vertexes.size()), static_cast<int>(surface.indexes.size()));
    tess.lightBits |= lightBits;

    // Read after the check for room, since the indexes must count from where the vertexes really
    // land.
    const uint32_t base = tess.usedVertexes;
    std::transform(surface.indexes.begin(), surface.indexes.end(), tess.indexes.begin() + tess.usedIndexes,
                   [base](uint32_t index) { return base + index; });
    tess.usedIndexes += static_cast<int>(surface.indexes.size());
    for (const worldVertex_t& vertex : surface.vertexes) AddVertex(vertex);
}

void RB_TessPoly(const scenePoly_t& poly) {
    const int count = static_cast<int>(poly.vertexes.size());
    RB_CheckOverflow(count, 3 * (count - 2));

    const int base = tess.usedVertexes;
    // A fan round the first vertex: five points give 0 1 2, 0 2 3 and 0 3 4, the 3 * (5 - 2)
    // indexes checked for above.
    for (int i = 2; i < count; ++i) AddTriangle(base, base + i - 1, base + i);
    for (const polyVertex_t& vertex : poly.vertexes) {
        const int i = tess.usedVertexes++;
        // Normals and lightmap coordinates are not written for a polygon.
        tess.positions[i] = vertex.position;
        tess.texCoords[TEXCOORDS_SURFACE][i] = vertex.texCoord;
        tess.colors[i] = vertex.color;
    }
}

// The rows or the columns of a grid that are drawn.
struct gridLines_t {
    std::array<int, GRID_MAX_SIDE> numbers;
    int count = 0;
};

gridLines_t ChooseLines(std::span<const float> errors, float detail) {
    gridLines_t lines;
    // The first and last lines stay at any detail, so that the grid keeps its outline. A greater
    // `detail` keeps more of the others.
    for (size_t i = 0; i < errors.size(); ++i)
        if (i == 0 || i + 1 == errors.size() || detail >= errors[i]) lines.numbers[lines.count++] = static_cast<int>(i);
    return lines;
}

// The static world buffer holds a grid as it looks from close by.
float GridDetail(const gridSurface_t& grid) {
    const float detail = r_lodCurveError->floatValue;
    // The plain value, just as `RB_GridTessellationCounts` uses it, so that the counts match what
    // is built.
    if (R_IsBuildingStaticWorld()) return detail;
    if (detail < 0) return 0;

    const viewOrientation_t& eye = backEnd.view.orient;
    // The grid may belong to an entity that has moved, so its origin is brought into the world
    // before its depth is measured along the view.
    const float depth = Vec3_Dot(R_PointToWorld(grid.lodOrigin, backEnd.orient) - eye.origin, eye.axis[0]);
    // A detail of 250 at depth 1000 with a radius of 500 gives 0.5. The floor of 1 covers an eye
    // inside the radius.
    return detail / std::max(std::abs(depth) - grid.lodRadius, 1.0f);
}

// A slightly low estimate: with 1000 vertexes and 6000 indexes free, 10 columns give the lesser of
// 100 and 99 rows. Below 2, no strip can be drawn.
int RowsThatFit(int columns, meshCounts_t used) {
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): a grid keeps its first and last column, and has at least three
    return std::min((SHADER_MAX_INDEXES - used.indexes) / (QUAD_INDEXES * columns),
                    (SHADER_MAX_VERTEXES - used.vertexes) / columns - 1);
}

void AddGridRows(const gridSurface_t& grid, std::span<const int> rows, const gridLines_t& columns) {
    for (const int row : rows) {
        for (int i = 0; i < columns.count; ++i) {
            const int below = tess.usedVertexes;
            const int above = below - columns.count;
            // The first row of a piece only supplies vertexes. With 5 columns from vertex 0, the
            // second row starts at 5 and adds 0 5 1 and 1 5 6.
            if (row != rows[0] && i + 1 < columns.count) {
                AddTriangle(above, below, above + 1);
                AddTriangle(above + 1, below, below + 1);
            }
            AddVertex(grid.At(row, columns.numbers[i]));
        }
    }
}

// A grid may be larger than a batch. Its pieces share the rows at which it is cut.
void RB_TessGrid(const gridSurface_t& grid, uint32_t lightBits) {
    const float detail = GridDetail(grid);
    const gridLines_t columns = ChooseLines(grid.widthLodError, detail);
    const gridLines_t rows = ChooseLines(grid.heightLodError, detail);

    for (int first = 0; first + 1 < rows.count;) {
        // Counted anew for each piece, as the batch may already hold other surfaces. An empty
        // batch must have room for two rows, or the loop would not end.
        const int count =
            std::min(RowsThatFit(columns.count, {tess.usedVertexes, tess.usedIndexes}), rows.count - first);
        if (count >= 2) {
            AddGridRows(grid, std::span{rows.numbers}.subspan(first, count), columns);
            // Set for each piece, since the pieces may land in different batches.
            tess.lightBits |= lightBits;
            // The last row is used again as the first of the next piece: after rows 0 to 7 it goes
            // on from 7, which leaves no gap.
            first += count - 1;
        } else if (R_IsBuildingStaticWorld()) {
            R_PackStaticSurface(grid.staticItemNumber);
        } else {
            RB_RestartBatch();
        }
    }
}

meshCounts_t RB_GridTessellationCounts(const gridSurface_t& grid) {
    const int columns = ChooseLines(grid.widthLodError, r_lodCurveError->floatValue).count;
    const int strips = ChooseLines(grid.heightLodError, r_lodCurveError->floatValue).count - 1;

    meshCounts_t total = {};
    meshCounts_t batch = {};
    for (int left = strips; left > 0;) {
        // Counts strips, one fewer than the rows, so less than 1 here means the same as fewer than
        // 2 rows in `RB_TessGrid`.
        const int taken = std::min(RowsThatFit(columns, batch) - 1, left);
        if (taken < 1) {
            batch = {};
            continue;
        }
        for (meshCounts_t* counts : {&total, &batch}) {
            // The row shared by two pieces is counted in both. Nine rows of five columns in one
            // piece make 45 vertexes and 8 * 4 * 6 = 192 indexes.
            counts->vertexes += (taken + 1) * columns;
            counts->indexes += taken * (columns - 1) * QUAD_INDEXES;
        }
        left -= taken;
    }
    return total;
}

void RB_TessFlare(const flareSurface_t& flare) {
    // Adds nothing to the batch: the flare is handed on with the batch's fog.
    if (r_flares->intValue) RB_SubmitFlare(&flare, tess.fog, flare.origin, flare.color, flare.normal);
}

}  // namespace

// Only for grids, faces and triangles: any kind but a grid is cast to a triangle surface
// unchecked.
meshCounts_t RB_StaticTessellationCounts(const meshSurface_t& surface) {
    if (surface.kind == SK_GRID) return RB_GridTessellationCounts(static_cast<const gridSurface_t&>(surface));
    return {static_cast<int>(surface.vertexes.size()),
            static_cast<int>(static_cast<const triangleSurface_t&>(surface).indexes.size())};
}

void RB_Tessellate(const surface_t& surface, uint32_t lightBits) {
    // A surface with dynamic lights is built afresh, even if the static buffer has it. Item number
    // 0 means that it is not in there.
    if (tess.staticAllowed && lightBits == 0 && R_IsMesh(surface)) {
        if (const int item = static_cast<const meshSurface_t&>(surface).staticItemNumber)
            return RB_QueueStaticItem(item);
    }
    // Tested before the static batch is left, so that a skipped surface does not break it up.
    if (surface.kind == SK_SKIP) return;

    RB_LeaveStaticBatch();
    switch (surface.kind) {
    case SK_FACE:
    case SK_TRIANGLES: return RB_TessTriangles(static_cast<const triangleSurface_t&>(surface), lightBits);
    case SK_GRID: return RB_TessGrid(static_cast<const gridSurface_t&>(surface), lightBits);
    case SK_POLY: return RB_TessPoly(static_cast<const scenePoly_t&>(surface));
    case SK_MD3: return RB_TessMD3(surface);
    case SK_MDR: return RB_TessellateMDR(surface);
    case SK_IQM: return RB_TessellateIQM(surface);
    case SK_FLARE: return RB_TessFlare(static_cast<const flareSurface_t&>(surface));
    case SK_ENTITY: return RB_TessEntity();
    default: return ri.Printf(PRINTLEVEL_ALL, "Bad surface tesselated.\n");
    }
}
