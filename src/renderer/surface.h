// What the front end sorts and the back end tessellates: any record that begins with its kind.
#pragma once

#include <cstdint>

enum surfaceKind_t : int32_t {
    SK_BAD,
    SK_SKIP,
    SK_FACE,       // faceSurface_t
    SK_GRID,       // gridSurface_t
    SK_TRIANGLES,  // triangleSurface_t
    SK_POLY,       // scenePoly_t
    SK_MD3,
    SK_MDR,
    SK_IQM,
    SK_FLARE,   // flareSurface_t
    SK_ENTITY,  // no more than this: the current entity says what to draw
};

// Each kind's record derives from it.
struct surface_t {
    surfaceKind_t kind;
};
