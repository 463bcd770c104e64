// What modules hand to the renderer to describe a scene, and the pieces of a decal that they get back.
#pragma once

#include <stdint.h>

#include "base/vector.h"

// A model, a skin or a shader; 0 is the default one.
using refHandle_t = int32_t;

struct texCoord_t {
    float s, t;

    constexpr bool operator==(const texCoord_t&) const = default;
};

struct rgba_t {
    uint8_t r, g, b, a;

    constexpr bool operator==(const rgba_t&) const = default;
};

constexpr rgba_t RGBA_WHITE = {255, 255, 255, 255};

enum refEntityType_t : uint32_t {
    REFENT_MODEL,
    REFENT_POLY,  // reserved: drawing one is an error
    REFENT_SPRITE,
    REFENT_BEAM,
    REFENT_RAIL_CORE,
    REFENT_RAIL_RINGS,
    REFENT_LIGHTNING,
    REFENT_PORTAL_SURFACE,  // draws nothing; tells a portal or mirror surface nearby where its camera is
};

enum renderFlag_t : uint32_t {
    RFX_MIRROR_ONLY = 0x2,       // drawn only in portals and mirrors: the player's own body
    RFX_NOT_IN_MIRRORS = 0x4,    // drawn only in the main view: what the player holds
    RFX_DEPTH_HACK = 0x8,        // squeezed towards the eye, so that it never pokes into walls
    RFX_NO_FOG = 0x10,           // for sprites, beams and rails
    RFX_NO_SHADOW = 0x40,        // casts no stencil shadow
    RFX_LIGHTING_ORIGIN = 0x80,  // lit as if it stood at `lightPoint`
    RFX_SHADOW_PLANE = 0x100,    // casts a projected shadow at `shadowHeight`
    RFX_WRAP_FRAMES = 0x200,     // frame numbers are taken modulo the model's count
};

struct refEntity_t {
    refEntityType_t kind;
    uint32_t fxFlags;  // renderFlag_t
    refHandle_t model;
    vector3_t lightPoint;
    float shadowHeight;
    axis_t axes;
    int32_t scaledAxes;     // the axes are not of unit length
    vector3_t position;     // also the end of a rail
    int32_t frameNum;       // for a portal: degrees a second that its camera rolls
    vector3_t oldPosition;  // the other end of a beam or rail; a portal's camera, which for a mirror is `position`
    int32_t oldFrameNum;    // for a portal: whether its camera rolls
    float lerpBack;         // 0 draws `frameNum`, 1 `oldFrameNum`
    int32_t skinIndex;      // for a portal: its camera's fixed roll
    refHandle_t skin;
    refHandle_t shader;  // replaces all of a model's; the one of a sprite or rail
    rgba_t color;
    texCoord_t texCoord;
    float timeOffset;  // seconds taken off its shaders' time; the bits of int milliseconds when added that way
    float spriteRadius;
    float spriteAngle;  // degrees
};
static_assert(sizeof(refEntity_t) == 140);

enum sceneFlag_t : uint32_t {
    RDFLAG_NO_WORLD_MODEL = 0x1,
    RDFLAG_HYPERSPACE = 0x4,  // the background flickers grey
};

constexpr int SCENE_AREA_MASK_BYTES = 32;
constexpr int SCENE_TEXT_LINES = 8;
constexpr int SCENE_TEXT_LENGTH = 32;

struct sceneDef_t {
    int32_t x, y;  // the viewport's top left corner, in render pixels
    int32_t width, height;
    float fovX, fovY;  // degrees
    vector3_t eyeOrigin;
    axis_t eyeAxes;
    int32_t timeMs;
    uint32_t flags;                                       // sceneFlag_t
    uint8_t areaMask[SCENE_AREA_MASK_BYTES];              // a set bit hides its area
    char textLines[SCENE_TEXT_LINES][SCENE_TEXT_LENGTH];  // for the shaders that show text
};
static_assert(sizeof(sceneDef_t) == 368);

struct polyVertex_t {
    vector3_t position;
    texCoord_t texCoord;
    rgba_t color;
};
static_assert(sizeof(polyVertex_t) == 24);

// A convex piece of a decal: a stretch of the caller's point buffer.
struct markFragment_t {
    int32_t firstPoint;
    int32_t pointCount;
};
static_assert(sizeof(markFragment_t) == 8);

enum stereoEye_t : int32_t { STEREO_CENTER, STEREO_LEFT, STEREO_RIGHT };
