// A shader says how a surface is drawn: up to eight stages of up to three texture layers, and what holds for them all.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "abi/scene.h"
#include "base/path.h"
#include "renderer/vulkan/pipeline.h"
#include "renderer/vulkan/static_world.h"

struct texImage_t;

constexpr int SHADER_STAGE_LIMIT = 8;
constexpr int STAGE_LAYER_LIMIT = 3;
constexpr int MAX_SHADER_DEFORMS = 3;
constexpr int TCMOD_LIMIT = 4;
constexpr int ANIM_FRAME_LIMIT = 8;
constexpr int EXTENDED_ANIM_FRAME_LIMIT = 24;
constexpr int SKY_SIDE_COUNT = 6;

// How a shader is lit. From 0 on, the index names a lightmap of the world.
enum lightmapIndex_t : int { LMINDEX_2D = -4, LMINDEX_VERTEX, LMINDEX_FULLBRIGHT, LMINDEX_NONE };

// Lower is drawn first.
constexpr float SORT_UNDECIDED = 0;
constexpr float SORT_PORTAL = 1;
constexpr float SORT_SKY = 2;
constexpr float SORT_OPAQUE = 3;
constexpr float SORT_AFTER_OPAQUE = 3.01f;
constexpr float SORT_DECAL = 4;
constexpr float SORT_SEE_THROUGH = 5;
constexpr float SORT_BANNER = 6;
constexpr float SORT_FOG = 7;
constexpr float SORT_UNDERWATER = 8;
constexpr float SORT_BLENDED = 9;
constexpr float SORT_ADDITIVE = 10;
constexpr float SORT_STENCIL_SHADOW = 14;
constexpr float SORT_NEAREST = 16;

enum waveFunc_t { WAVE_NONE, WAVE_SIN, WAVE_SQUARE, WAVE_TRIANGLE, WAVE_SAWTOOTH, WAVE_INVERSE_SAWTOOTH, WAVE_NOISE };

struct waveParms_t {
    waveFunc_t function;
    float base, amplitude, phase, frequency;

    bool operator==(const waveParms_t&) const = default;
};

enum texModType_t {
    TCMOD_NONE,
    TCMOD_TRANSFORM,
    TCMOD_TURB,
    TCMOD_SCROLL,
    TCMOD_SCALE,
    TCMOD_STRETCH,
    TCMOD_ROTATE,
    TCMOD_ENTITY_TRANSLATE,
};

// Takes (s, t) to s * sAxis + t * tAxis + origin.
struct texTransform_t {
    texCoord_t sAxis, tAxis, origin;

    bool operator==(const texTransform_t&) const = default;
};

// What its type does not use is 0.
struct texModRecord_t {
    texModType_t type;
    waveParms_t wave;
    texTransform_t transform;
    texCoord_t scale;
    texCoord_t scroll;
    float degreesPerSecond;

    bool operator==(const texModRecord_t&) const = default;
};

enum deformType_t {
    DEFORM_NONE,
    DEFORM_WAVE,
    DEFORM_NORMAL,
    DEFORM_BULGE,
    DEFORM_MOVE,
    DEFORM_PROJECTION_SHADOW,
    DEFORM_AUTOSPRITE,
    DEFORM_AUTOSPRITE2,
    DEFORM_TEXT0,
    DEFORM_TEXT7 = DEFORM_TEXT0 + 7,
};

struct deformRecord_t {
    deformType_t type;
    vector3_t moveVector;
    waveParms_t wave;
    float spread;
    float bulgeWidth, bulgeHeight, bulgeSpeed;
};

enum rgbGen_t {
    RGBGEN_UNSET,
    RGBGEN_IDENTITY_LIGHTING,
    RGBGEN_IDENTITY,
    RGBGEN_ENTITY,
    RGBGEN_ONE_MINUS_ENTITY,
    RGBGEN_EXACT_VERTEX,
    RGBGEN_VERTEX,
    RGBGEN_ONE_MINUS_VERTEX,
    RGBGEN_WAVE,
    RGBGEN_LIGHTING_DIFFUSE,
    RGBGEN_CONST,
};

enum alphaGen_t {
    ALPHAGEN_IDENTITY,
    ALPHAGEN_SKIP,  // keeps what the colour generator gave
    ALPHAGEN_ENTITY,
    ALPHAGEN_ONE_MINUS_ENTITY,
    ALPHAGEN_VERTEX,
    ALPHAGEN_ONE_MINUS_VERTEX,
    ALPHAGEN_LIGHTING_SPECULAR,
    ALPHAGEN_WAVE,
    ALPHAGEN_PORTAL,
    ALPHAGEN_CONST,
};

enum tcGen_t {
    TCGEN_UNSET,  // in a finished shader: the pipeline computes them
    TCGEN_LIGHTMAP,
    TCGEN_TEXTURE,
    TCGEN_ENVIRONMENT,
    TCGEN_ENVIRONMENT_FIRST_PERSON,
    TCGEN_VECTOR,
};

// Which bytes of a blended layer's colour fade out in fog.
enum fogAdjust_t { FOG_ADJUST_NONE, FOG_ADJUST_RGB, FOG_ADJUST_RGBA, FOG_ADJUST_ALPHA };

struct texLayer_t {
    std::array<texImage_t*, EXTENDED_ANIM_FRAME_LIMIT> frames;  // the first is the layer's image
    int frameCount;                                             // 0 without an animation
    double framesPerSecond;

    tcGen_t tcGen;
    std::array<vector3_t, 2> tcVectors;
    std::span<texModRecord_t> texMods;

    rgbGen_t rgbGen;
    waveParms_t rgbWave;
    alphaGen_t alphaGen;
    waveParms_t alphaWave;
    rgba_t constantColor;
    fogAdjust_t fogAdjust;

    int videoHandle;
    bool isLightmap;
    bool isVideo;
    bool isScreenMap;
};

// How a layer combines with what lies below it in the same stage.
enum layerMode_t {
    LAYER_NONE,
    LAYER_MODULATE,
    LAYER_ADD,
    LAYER_ADD_TINTED,

    // From here on each layer has colours of its own.
    LAYER_MODULATE_SEPARATE,
    LAYER_ADD_SEPARATE,
    LAYER_ADD_BY_ALPHA,
    LAYER_ADD_BY_INVERSE_ALPHA,
    LAYER_MIX_BY_ALPHA,
    LAYER_MIX_BY_INVERSE_ALPHA,
    LAYER_MODULATE_PLUS_ALPHA,
};

// Indexes into the back end's pipeline table.
struct pipelinePair_t {
    uint32_t normal;
    uint32_t mirror;
};

struct stageRecord_t {
    std::array<texLayer_t, STAGE_LAYER_LIMIT> layers;
    int layerCount;
    std::array<layerMode_t, STAGE_LAYER_LIMIT> layerModes;  // the first layer has none
    uint32_t stateBits;
    bool isDetail;
    bool isDepthFragment;

    // The colour and coordinate streams that the stage computes; it shares the others with the stages before it.
    uint32_t streams;
    bool environmentInPipeline;

    pipelinePair_t pipelines;
    pipelinePair_t fogPipelines;
    pipelinePair_t depthFragmentPipelines;
    staticStageArrays_t staticArrays;
};

enum fogMode_t {
    FOG_MODE_NONE,
    FOG_MODE_OVER_SURFACE,  // drawn where the depth equals the surface's
    FOG_MODE_VOLUME,        // the surface bounds a fog volume
};

constexpr int NO_LIGHT_STAGE = -1;

struct shaderRecord_t {
    char name[MAX_GAME_PATH];  // without an extension
    int requestedLightmap;
    int lightmapIndex;  // LMINDEX_NONE when no stage uses the requested one
    int handle;
    int sortRank;  // its place in R_SortedShaders, which moves when a shader is added
    float sort;

    bool isDefaulted;  // its script is broken or its image missing
    bool isScripted;
    int32_t surfaceFlags;
    int32_t contentFlags;
    bool entityMergable;

    bool isSky;
    float cloudHeight;
    std::array<texImage_t*, SKY_SIDE_COUNT> outerSky;  // rt, bk, lf, ft, up, dn; null without a box
    std::array<texImage_t*, SKY_SIDE_COUNT> innerSky;

    vector3_t fogColor;
    float fogOpaqueDepth;
    fogMode_t fogMode;
    bool fogInStage;  // its one stage has fog pipelines

    float portalDistance;
    vk_face_culling_t cullMode;
    bool polygonOffset;
    bool noMipmaps, noPicmip, noVertexLightCollapse;
    bool isMultiLayer;
    bool usesScreenMap;

    std::array<deformRecord_t, MAX_SHADER_DEFORMS> deforms;
    int deformCount;

    std::span<stageRecord_t> stages;
    uint32_t streams;  // what all stages share: positions, and normals when a pipeline needs them

    // Whose texture the dynamic-light pass shows.
    int lightStage;
    int lightLayer;

    staticShaderArea_t staticArea;
    texCoord_t lightmapOffset;  // in a merged lightmap; the world loader sets it

    double clampTime;
    double timeOffset;
    shaderRecord_t* remapTarget;
    shaderRecord_t* hashNext;
};
