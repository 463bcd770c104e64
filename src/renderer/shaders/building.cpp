/*
 * Makes a shader's stages, either implicit ones from a single image or those a script has left in
 * the work record, ready for drawing. Shader_BeginWork starts the record, stages are added to it,
 * and Shader_SettleStages then drops, completes, sorts and reduces them. Those steps depend on
 * each other's results: the sort needs the surviving stages, the fog mode needs the sort, and the
 * reductions need the completed layers. Until stages are merged, each one uses its first layer
 * alone.
 */
#include "renderer/shaders/building.h"

#include <algorithm>

#include "abi/surface.h"
#include "base/text.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

texLayer_t& AddStage(shaderWork_t& work, texImage_t* image, rgbGen_t rgbGen, uint32_t stateBits) {
    // The returned layer lies inside the vector, so it must not be used after another stage is
    // added.
    work.workStages.push_back({.stateBits = stateBits});
    texLayer_t& layer = work.workStages.back().layers[0];
    layer.frames[0] = image;
    layer.rgbGen = rgbGen;
    return layer;
}

bool AnyStage(const shaderWork_t& work, bool (*test)(const texLayer_t&)) {
    return std::ranges::any_of(work.workStages, [test](const stageRecord_t& stage) { return test(stage.layers[0]); });
}

void RemoveUnusedStages(shaderWork_t& work) {
    // This may leave no stages at all, which ChooseSort then takes for a fog shader.
    std::erase_if(work.workStages, [&work](const stageRecord_t& stage) {
        if (stage.layers[0].frames[0]) return stage.isDetail && !r_detailtextures->intValue;
        ri.Printf(PRINTLEVEL_DEVELOPER, "Shader %s has a stage with no image\n", work.name);
        return true;
    });
}

// The fog cannot be drawn over a blended surface, so the surface fades to whatever its blend leaves no trace of.
fogAdjust_t FogAdjustForBlend(uint32_t blend) {
    // Added light vanishes as its colour goes to black, and an alpha blend vanishes as its alpha
    // goes to zero. Where the source is added whole and alpha only dims what is behind, both have
    // to fade.
    switch (blend) {
    case STATE_BLEND_ADD:
    case STATE_SRCBLEND_ZERO | STATE_DSTBLEND_ONE_MINUS_SRC_COLOR: return FOG_ADJUST_RGB;
    case STATE_BLEND_ALPHA: return FOG_ADJUST_ALPHA;
    case STATE_SRCBLEND_ONE | STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA: return FOG_ADJUST_RGBA;
    default: return FOG_ADJUST_NONE;
    }
}

bool IsBlended(const shaderWork_t& work) {
    // The first stage decides for the whole shader: if it does not blend, it covers what is
    // behind, whatever later stages do.
    return !work.workStages.empty() && Stage_Blend(work.workStages[0]) != 0;
}

bool ColorSetsAlpha(const texLayer_t& layer) {
    return (layer.rgbGen == RGBGEN_IDENTITY && layer.alphaGen == ALPHAGEN_IDENTITY) ||
           (layer.rgbGen == RGBGEN_CONST && layer.alphaGen == ALPHAGEN_CONST) ||
           (layer.rgbGen == RGBGEN_VERTEX && layer.alphaGen == ALPHAGEN_VERTEX);
}

void CompleteLayers(shaderWork_t& work) {
    for (stageRecord_t& stage : work.workStages) {
        texLayer_t& layer = stage.layers[0];
        stage.layerCount = 1;
        if (layer.tcGen == TCGEN_UNSET) layer.tcGen = layer.isLightmap ? TCGEN_LIGHTMAP : TCGEN_TEXTURE;
        // An opaque shader's stages keep their colours, as its fog goes over the finished surface.
        if (IsBlended(work)) layer.fogAdjust = FogAdjustForBlend(Stage_Blend(stage));
        // DropWhiteBase relies on this: it knows a plain white stage by its skipped alpha.
        if (ColorSetsAlpha(layer)) layer.alphaGen = ALPHAGEN_SKIP;
    }
}

float ChooseSort(const shaderWork_t& work) {
    // The order of the tests is the order of precedence. Sky and a shader without stages override
    // even a sort that was set, and a set sort overrides what the blending suggests.
    if (work.isSky) return SORT_SKY;
    if (work.workStages.empty()) return SORT_FOG;
    if (work.sort != SORT_UNDECIDED) return work.sort;
    if (work.polygonOffset) return SORT_DECAL;
    if (!IsBlended(work)) return SORT_OPAQUE;

    const auto writesDepth = [](const stageRecord_t& stage) { return stage.stateBits & STATE_DEPTH_WRITE; };
    // One stage that writes depth is enough: a blended first stage followed by one with depth
    // writes sorts as see-through.
    return std::ranges::any_of(work.workStages, writesDepth) ? SORT_SEE_THROUGH : SORT_BLENDED;
}

fogMode_t ChooseFogMode(const shaderRecord_t& shader) {
    // Reads the sort, so ChooseSort must have run.
    if (shader.sort <= SORT_OPAQUE) return FOG_MODE_OVER_SURFACE;
    return shader.contentFlags & CONTENTS_FOG ? FOG_MODE_VOLUME : FOG_MODE_NONE;
}

// A first stage of plain white that the second only multiplies adds nothing to it.
void DropWhiteBase(std::vector<stageRecord_t>& stages) {
    // There must be at least two stages.
    const texLayer_t& base = stages[0].layers[0];
    const bool isWhite = base.frames[0] == standardImages.white && base.frameCount <= 1 &&
                         base.rgbGen == RGBGEN_IDENTITY && base.alphaGen == ALPHAGEN_SKIP;
    if (!isWhite || Stage_Blend(stages[1]) != STATE_BLEND_FILTER) return;

    // White times a texel of 0.6 is 0.6, so the second stage can stand alone. It must stop
    // multiplying, as the white it multiplied is gone, and it takes over the depth behaviour of
    // the first.
    stages[1].stateBits = stages[0].stateBits & (STATE_DEPTH_WRITE | STATE_DEPTH_TEST_OFF | STATE_DEPTH_EQUAL);
    stages.erase(stages.begin());
}

bool WantsVertexLight(const shaderRecord_t& shader) {
    // Such hardware has no choice, so here even a shader that forbids the collapse is collapsed.
    if (video.config.hardware_type == HARDWARE_VERTEX_LIGHT_ONLY) return true;
    return r_vertexLight->intValue && renderer.vertexLightAllowed && !shader.noVertexLightCollapse;
}

int VertexLightScore(const stageRecord_t& stage) {
    constexpr int LIGHTMAP_PENALTY = 100;
    constexpr int COORDINATE_PENALTY = 5;
    constexpr int COLOR_PENALTY = 3;

    const texLayer_t& layer = stage.layers[0];
    // The highest score wins. A plain texture scores 0, one with generated coordinates and a
    // texture mod -10, and a lightmap with its own coordinates -105, so a lightmap stays only if
    // nothing better exists.
    int score = 0;
    if (layer.isLightmap) score -= LIGHTMAP_PENALTY;
    if (layer.tcGen != TCGEN_TEXTURE) score -= COORDINATE_PENALTY;
    if (!layer.texMods.empty()) score -= COORDINATE_PENALTY;
    if (layer.rgbGen != RGBGEN_IDENTITY && layer.rgbGen != RGBGEN_IDENTITY_LIGHTING) score -= COLOR_PENALTY;
    return score;
}

rgbGen_t VertexLightColors(const shaderWork_t& work) {
    if (work.lightmapIndex == LMINDEX_NONE) return RGBGEN_LIGHTING_DIFFUSE;

    // Looks at every stage, so it has to be asked before the collapse throws any away.
    const bool isUnlit = std::ranges::all_of(work.workStages, [](const stageRecord_t& stage) {
        const texLayer_t& layer = stage.layers[0];
        return layer.rgbGen == RGBGEN_IDENTITY && layer.tcGen != TCGEN_LIGHTMAP &&
               !(stage.stateBits & STATE_ALPHA_TEST);
    });
    return isUnlit ? RGBGEN_IDENTITY_LIGHTING : RGBGEN_EXACT_VERTEX;
}

void KeepBestOpaqueLayer(shaderWork_t& work) {
    // A copy, because the first stage's layer is overwritten below. Of equal scores the earliest
    // stage wins.
    texLayer_t best = std::ranges::max_element(work.workStages, {}, VertexLightScore)->layers[0];
    best.rgbGen = VertexLightColors(work);
    best.alphaGen = ALPHAGEN_SKIP;

    stageRecord_t& stage = work.workStages[0];
    stage.layers[0] = best;
    // The first stage's other state bits stay, while the blend goes, since nothing is left
    // underneath to blend with.
    stage.stateBits = (stage.stateBits & ~STATE_BLEND) | STATE_DEPTH_WRITE;
}

// Where two stages fade into each other, the one that stays must not fade.
void KeepFirstBlendedStage(std::vector<stageRecord_t>& stages) {
    // The lightmap gives way to the picture, as vertex colours now do the lighting.
    if (stages[0].layers[0].isLightmap) stages[0] = stages[1];

    texLayer_t& first = stages[0].layers[0];
    const texLayer_t& second = stages[1].layers[0];
    const auto fades = [](const texLayer_t& layer, waveFunc_t function) {
        return layer.rgbGen == RGBGEN_WAVE && layer.rgbWave.function == function;
    };
    // One stage rises while the other falls, so together they look steady. Left alone, the first
    // would pulse, so it gets a constant colour.
    if (first.rgbGen == RGBGEN_ONE_MINUS_ENTITY || second.rgbGen == RGBGEN_ONE_MINUS_ENTITY ||
        (fades(first, WAVE_SAWTOOTH) && fades(second, WAVE_INVERSE_SAWTOOTH)) ||
        (fades(first, WAVE_INVERSE_SAWTOOTH) && fades(second, WAVE_SAWTOOTH)))
        first.rgbGen = RGBGEN_IDENTITY_LIGHTING;
}

void CollapseToVertexLight(shaderWork_t& work) {
    if (work.sort == SORT_OPAQUE)
        KeepBestOpaqueLayer(work);
    else
        KeepFirstBlendedStage(work.workStages);
    work.workStages.resize(1);
}

}  // namespace

shaderWork_t Shader_BeginWork(std::string_view name, int lightmapIndex) {
    shaderWork_t work = {
        {.requestedLightmap = lightmapIndex, .lightmapIndex = lightmapIndex, .lightStage = NO_LIGHT_STAGE}};
    Y_strncpyz(work.name, name);
    return work;
}

void Shader_SetImplicitStages(shaderWork_t& work, texImage_t* image) {
    switch (work.lightmapIndex) {
    case LMINDEX_2D:
        AddStage(work, image, RGBGEN_VERTEX, STATE_BLEND_ALPHA | STATE_DEPTH_TEST_OFF).alphaGen = ALPHAGEN_VERTEX;
        break;
    case LMINDEX_VERTEX: AddStage(work, image, RGBGEN_EXACT_VERTEX, STATE_DEPTH_WRITE).alphaGen = ALPHAGEN_SKIP; break;
    case LMINDEX_FULLBRIGHT: AddStage(work, image, RGBGEN_IDENTITY_LIGHTING, STATE_DEPTH_WRITE); break;
    case LMINDEX_NONE: AddStage(work, image, RGBGEN_LIGHTING_DIFFUSE, STATE_DEPTH_WRITE); break;
    default:
        // The lightmap goes first and opaque, and the image multiplies it: light 0.5 and texel 0.8
        // give 0.4. Only the first of the two writes depth.
        AddStage(work, worldLightmaps.images[work.lightmapIndex], RGBGEN_IDENTITY, STATE_DEPTH_WRITE).isLightmap = true;
        AddStage(work, image, RGBGEN_IDENTITY, STATE_BLEND_FILTER);
    }
}

void Shader_SettleStages(shaderWork_t& work) {
    RemoveUnusedStages(work);
    CompleteLayers(work);
    work.sort = ChooseSort(work);
    work.fogMode = ChooseFogMode(work);

    // Asked before the stages are merged, because merging can move the lightmap into a further
    // layer, where AnyStage does not look.
    bool usesLightmap = AnyStage(work, [](const texLayer_t& layer) { return layer.isLightmap; });
    if (work.workStages.size() > 1 && WantsVertexLight(work)) {
        CollapseToVertexLight(work);
        // The vertex colours have replaced the lightmap, so the index is cleared below.
        usesLightmap = false;
    } else if (work.workStages.size() > 1) {
        DropWhiteBase(work.workStages);
    }
    if (r_ext_multitexture->intValue) Shader_MergeStages(work);

    if (work.lightmapIndex >= 0 && !usesLightmap) {
        ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: shader '%s' has lightmap but no lightmap stage!\n", work.name);
        work.lightmapIndex = LMINDEX_NONE;
    }
}
