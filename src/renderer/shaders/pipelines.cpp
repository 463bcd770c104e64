/*
 * Decides what a shader's stages upload and which pipelines draw them. `Shader_ChooseStreams`
 * gives each stage its vertex arrays, picks the layer that dynamic light will show, then removes
 * uploads that an earlier stage already made. `Shader_ChoosePipelines` turns the result into
 * pipelines and must come second, since it reads `environmentInPipeline`. Both rely on the layer
 * counts and modes that merging sets.
 */
#include <algorithm>

#include "abi/surface.h"
#include "renderer/images/image.h"
#include "renderer/shaders/building.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/state.h"
#include "renderer/vulkan/device.h"
#include "renderer/vulkan/draw.h"

namespace {

struct programPair_t {
    vk_shader_type_t twoLayers, threeLayers;
};

// By the mode of the last layer.
constexpr programPair_t PROGRAMS[] = {
    {PROGRAM_TEXTURE, PROGRAM_TEXTURE},
    {PROGRAM_2_MODULATE, PROGRAM_3_MODULATE},
    {PROGRAM_2_ADD, PROGRAM_3_ADD},
    {PROGRAM_2_ADD_TINTED, PROGRAM_3_ADD_TINTED},
    {PROGRAM_2_MODULATE_COLORS, PROGRAM_3_MODULATE_COLORS},
    {PROGRAM_2_ADD_COLORS, PROGRAM_3_ADD_COLORS},
    {PROGRAM_2_ADD_BY_ALPHA, PROGRAM_3_ADD_BY_ALPHA},
    {PROGRAM_2_ADD_BY_INVERSE_ALPHA, PROGRAM_3_ADD_BY_INVERSE_ALPHA},
    {PROGRAM_2_MIX_BY_ALPHA, PROGRAM_3_MIX_BY_ALPHA},
    {PROGRAM_2_MIX_BY_INVERSE_ALPHA, PROGRAM_3_MIX_BY_INVERSE_ALPHA},
    {PROGRAM_2_MODULATE_PLUS_ALPHA, PROGRAM_3_MODULATE_PLUS_ALPHA},
};
// Catches a mode added at the end without its programs, but not rows in the wrong order.
static_assert(std::size(PROGRAMS) == LAYER_MODULATE_PLUS_ALPHA + 1);

layerMode_t LastLayerMode(const stageRecord_t& stage) {
    return stage.layerModes[stage.layerCount - 1];
}

bool IsPlainEnvironment(const texLayer_t& layer) {
    return layer.tcGen == TCGEN_ENVIRONMENT && layer.texMods.empty() && !Layer_NeedsLightmapPlacement(layer);
}

void ChooseStreams(shaderRecord_t& shader, stageRecord_t& stage) {
    stage.streams = STREAM_COLOR0;
    for (int i = 0; i < stage.layerCount; ++i) {
        stage.streams |= STREAM_ST0 << i;
        // The last mode speaks for the whole stage: once it has separate colors, each layer
        // uploads its own. The shifts need the stream bits of successive layers to be adjacent.
        if (LastLayerMode(stage) >= LAYER_MODULATE_SEPARATE) stage.streams |= STREAM_COLOR0 << i;
    }

    // The GPU can take over the environment coordinates when the first layer is the one plain
    // environment layer. Depth fragment stages are left out, as their extra pipeline below has no
    // environment variant.
    stage.environmentInPipeline = !stage.isDepthFragment && IsPlainEnvironment(stage.layers[0]) &&
                                  std::ranges::count_if(stage.layers, IsPlainEnvironment) == 1;
    if (stage.environmentInPipeline) {
        // The coordinates are no longer computed or uploaded for this layer; the program needs the
        // normals in their place.
        stage.layers[0].tcGen = TCGEN_UNSET;
        stage.streams &= ~STREAM_ST0;
        shader.streams |= STREAM_NORMAL;
    }
}

// The mirrored one is seldom used, so its object waits for its first draw.
pipelinePair_t FindPair(vk_pipeline_def_t def, bool createNow) {
    // `def` is a copy, so setting `mirror` below does not reach the caller, who goes on using its
    // own.
    const uint32_t normal = vk_find_or_add_pipeline(def, createNow);
    def.mirror = true;
    return {normal, vk_find_or_add_pipeline(def, false)};
}

void FindPipelines(const shaderWork_t& work, stageRecord_t& stage) {
    const programPair_t programs = PROGRAMS[LastLayerMode(stage)];
    const vk_shader_type_t program = stage.layerCount == STAGE_LAYER_LIMIT ? programs.threeLayers : programs.twoLayers;
    vk_pipeline_def_t def = {
        .shader_type =
            static_cast<vk_shader_type_t>(program + (stage.environmentInPipeline ? PROGRAM_ENVIRONMENT_OFFSET : 0)),
        .state_bits = stage.stateBits,
        .face_culling = work.cullMode,
        .polygon_offset = work.polygonOffset,
        .blend_discard = !(work.workStages[0].stateBits & STATE_DEPTH_WRITE),
    };
    stage.pipelines = FindPair(def, true);

    if (work.fogInStage) {
        vk_pipeline_def_t fogged = def;
        fogged.fog_stage = true;
        stage.fogPipelines = FindPair(fogged, false);
    }
    if (stage.isDepthFragment) {
        // Changed only after the other pairs were found, so they keep the stage's own program.
        def.shader_type = PROGRAM_DEPTH_FRAGMENT;
        stage.depthFragmentPipelines = FindPair(def, true);
    }
}

// How much a layer's color source speaks for it in `CatchesLightBetter`. Equal ranks favor the
// later layer: a constant color replaces an identity one, but an entity color does not replace a
// vertex color.
int ColorRank(const texLayer_t& layer) {
    switch (layer.rgbGen) {
    case RGBGEN_CONST: return 1;
    case RGBGEN_ENTITY:
    case RGBGEN_ONE_MINUS_ENTITY: return 2;
    case RGBGEN_EXACT_VERTEX:
    case RGBGEN_VERTEX: return 3;
    default: return 0;
    }
}

// The first choice is open to stages of several layers; after that they are passed over. Purely
// additive stages count only while the chosen layer has moving coordinates.
bool MayCatchLight(const stageRecord_t& stage, const texLayer_t* chosen) {
    if (chosen && stage.layerCount > 1) return false;
    return Stage_Blend(stage) != STATE_BLEND_ADD || (chosen && !chosen->texMods.empty());
}

bool CatchesLightBetter(const stageRecord_t& stage, const texLayer_t& layer, const texLayer_t* chosen) {
    if (layer.isLightmap || layer.frames[0] == standardImages.white || layer.tcGen != TCGEN_TEXTURE) return false;
    if (!chosen) return true;
    // A filter stage with identity color merely darkens what was chosen, so it does not take over.
    if (layer.rgbGen == RGBGEN_IDENTITY && Stage_Blend(stage) == STATE_BLEND_FILTER) return false;
    if (chosen->texMods.empty() && !layer.texMods.empty()) return false;
    return ColorRank(layer) >= ColorRank(*chosen);
}

// Dynamic lights show one texture: the one that looks most like the surface's own.
void ChooseLightLayer(shaderWork_t& work) {
    // Leaves `lightStage` untouched, so these surfaces get no light layer from here.
    if ((work.surfaceFlags & (SURF_SKY | SURF_NODLIGHT)) || work.sort >= SORT_FOG || work.sort == SORT_SKY) return;

    const texLayer_t* chosen = nullptr;
    for (int i = 0; i < std::ssize(work.workStages); ++i) {
        const stageRecord_t& stage = work.workStages[i];
        if (!MayCatchLight(stage, chosen)) continue;
        for (int layer = 0; layer < stage.layerCount; ++layer) {
            if (!CatchesLightBetter(stage, stage.layers[layer], chosen)) continue;
            chosen = &stage.layers[layer];
            work.lightStage = i;
            work.lightLayer = layer;
        }
    }
}

// Vectors matter only to the generator that uses them. Modifiers must match in order as well,
// since they are compared one by one.
bool SameTexCoords(const texLayer_t& a, const texLayer_t& b) {
    return a.tcGen == b.tcGen && (a.tcGen != TCGEN_VECTOR || a.tcVectors == b.tcVectors) &&
           Layer_NeedsLightmapPlacement(a) == Layer_NeedsLightmapPlacement(b) &&
           std::ranges::equal(a.texMods, b.texMods);
}

// An array stays bound until a later stage uploads another, so a stage that would upload the same again need not.
void ShareStreams(shaderWork_t& work, int layerIndex, uint32_t stream,
                  bool (*same)(const texLayer_t&, const texLayer_t&), int exemptStage) {
    // The last layer to use the stream, whether or not its upload was dropped, since in both cases
    // its data is what is bound. Of three stages with equal coordinates the first uploads and the
    // others reuse. Stages must keep their order afterwards.
    const texLayer_t* bound = nullptr;
    for (int i = 0; i < std::ssize(work.workStages); ++i) {
        stageRecord_t& stage = work.workStages[i];
        if (!(stage.streams & stream)) continue;

        const texLayer_t& layer = stage.layers[layerIndex];
        if (bound && i != exemptStage && same(*bound, layer)) stage.streams &= ~stream;
        bound = &layer;
    }
}

}  // namespace

void Shader_ChooseStreams(shaderWork_t& work) {
    work.streams = STREAM_POSITION;
    for (stageRecord_t& stage : work.workStages) ChooseStreams(work, stage);
    // Has to precede the sharing, which needs to know the light's stage to exempt it.
    ChooseLightLayer(work);

    // The light pass draws its layer without the stages before it, so that layer keeps its coordinates.
    for (int layer = 0; layer < STAGE_LAYER_LIMIT; ++layer) {
        const int lightStage = layer == work.lightLayer ? work.lightStage : NO_LIGHT_STAGE;
        ShareStreams(work, layer, STREAM_COLOR0 << layer, Shader_SameColors, NO_LIGHT_STAGE);
        ShareStreams(work, layer, STREAM_ST0 << layer, SameTexCoords, lightStage);
    }
}

void Shader_ChoosePipelines(shaderWork_t& work) {
    // Settled before the loop, because `FindPipelines` reads it to decide on fogged variants.
    // Shaders made outside a world load never get them here.
    work.fogInStage = vk_caps.max_sets_bound > SLOT_STAGE_FOG && work.workStages.size() == 1 &&
                      renderer.worldLoadInProgress && work.fogMode == FOG_MODE_OVER_SURFACE;
    for (stageRecord_t& stage : work.workStages) FindPipelines(work, stage);
}
