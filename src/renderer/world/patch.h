// Curved patches while a map loads: refined into grids, and made to agree with their neighbours.
#pragma once

#include <span>
#include <vector>

#include "renderer/world/surfaces.h"

// A gridSurface_t that can still change. Its normals are not set.
struct patchMesh_t {
    std::vector<worldVertex_t> vertexes;  // row by row
    std::vector<float> columnErrors;
    std::vector<float> rowErrors;
    vector3_t lodOrigin;
    float lodRadius;

    int Width() const { return static_cast<int>(columnErrors.size()); }
    int Height() const { return static_cast<int>(rowErrors.size()); }
    worldVertex_t& At(int row, int column) { return vertexes[row * Width() + column]; }
    const worldVertex_t& At(int row, int column) const { return vertexes[row * Width() + column]; }
};

// Refines quadratic control points until the mesh strays no more than `tolerance` from the curve, or has
// GRID_MAX_SIDE columns or rows. Each side has 3 to GRID_MAX_SIDE points.
patchMesh_t R_TessellatePatch(int width, int height, std::span<const worldVertex_t> points, float tolerance);

// Insert a line before the one with that number, half-way between its neighbours but for its point in the given row
// or column.
void R_GridAddColumn(patchMesh_t& mesh, int column, int row, vector3_t point, float error);
void R_GridAddRow(patchMesh_t& mesh, int row, int column, vector3_t point, float error);

// Where one mesh has a point within a segment of another's edge, gives the other that point too. Returns how often.
int R_StitchGridCracks(std::span<patchMesh_t> meshes);

// Makes meshes drop the points that their edges share at the same distance.
void R_ShareGridEdgeLodErrors(std::span<patchMesh_t> meshes);

void R_ComputeGridNormals(patchMesh_t& mesh);
