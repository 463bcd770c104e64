// The lists of surfaces that views collect, and their order: by shader, then entity, then fog.
#pragma once

#include <cstdint>
#include <span>

#include "renderer/surface.h"

struct shaderRecord_t;

// From the lowest bit: whether projected lights touch it, the fog, the entity, the shader. While a list is collected
// the shader is its rank in the drawing order. Ranks move when a shader is added, so a finished list holds handles.
using surfSortKey_t = uint32_t;

constexpr int KEY_FOG_SHIFT = 1;
constexpr int KEY_ENTITY_SHIFT = 6;
constexpr int KEY_SHADER_SHIFT = 18;
constexpr surfSortKey_t KEY_ENTITY_MASK = (1u << KEY_SHADER_SHIFT) - (1u << KEY_ENTITY_SHIFT);
constexpr int KEY_FOG_LIMIT = 1 << (KEY_ENTITY_SHIFT - KEY_FOG_SHIFT);

// For each frame, in each of the two lists.
constexpr int MAX_SORTED_SURFACES = 0x20000;

struct sortedSurf_t {
    surfSortKey_t key;
    uint32_t lights;  // the bits of the projected lights; in a lit list, the index of the one light in the view's
    const surface_t* surface;
};

struct surfaceLists_t {
    std::span<const sortedSurf_t> surfaces;
    std::span<const sortedSurf_t> lit;  // light by light
};

struct splitSortKey_t {
    shaderRecord_t* shader;
    int entityNumber;
    int fog;
};

// Of an entry of a finished list.
splitSortKey_t R_SplitSortKey(surfSortKey_t key);

// Takes the lists' room from the hunk, and gives all of it back to the next frame.
void R_InitSurfaceLists();
void R_ResetSurfaceLists();

// Sorts what was pushed since the last call. It stays as it is until the frame ends.
surfaceLists_t R_FinishSurfaceLists();

// By ascending key, and stable. `scratch` is at least as long.
void R_SortSurfaces(std::span<sortedSurf_t> surfaces, std::span<sortedSurf_t> scratch);
