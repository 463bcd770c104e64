// The kinds of surface that a map holds.
#pragma once

#include <span>

#include "formats/map_layout.h"
#include "renderer/surface.h"

// What faces, grids and triangle soups share.
struct meshSurface_t : surface_t {
    int staticItemNumber;  // its place in the static world buffer; 0 for none
    bounds_t bounds;
    std::span<const worldVertex_t> vertexes;
};

struct triangleSurface_t : meshSurface_t {
    std::span<const uint32_t> indexes;
};

struct faceSurface_t : triangleSurface_t {
    plane_t plane;
};

constexpr int GRID_MAX_SIDE = 65;

// A curved patch as rows of vertexes. Drawing leaves out the rows and columns that matter little at its distance.
struct gridSurface_t : meshSurface_t {
    int width;
    int height;

    // The sphere round `bounds`.
    vector3_t localOrigin;
    float meshRadius;

    // Patches that must agree on their detail share this sphere.
    vector3_t lodOrigin;
    float lodRadius;

    // For each column and row, 1 / how far the curve strays without it.
    std::span<const float> widthLodError;
    std::span<const float> heightLodError;

    const worldVertex_t& At(int row, int column) const { return vertexes[row * width + column]; }
};

struct flareSurface_t : surface_t {
    vector3_t origin;
    vector3_t normal;
    vector3_t color;
};

constexpr bool R_IsMesh(const surface_t& surface) {
    return surface.kind == SK_FACE || surface.kind == SK_GRID || surface.kind == SK_TRIANGLES;
}

struct meshCounts_t {
    int vertexes;
    int indexes;
};

// What tessellating the surface for the static world buffer adds to batches, starting with an empty one.
meshCounts_t RB_StaticTessellationCounts(const meshSurface_t& surface);
