/*
 * Folds neighboring stages of a shader into one stage with several layers, so that they take one
 * draw. For each stage `Shader_MergeStages` keeps trying the next one: a rule must exist for the
 * two blends, the other state must agree, and the device must allow the extra layer. The merged
 * stage takes the rule's blend and remembers how each added layer is combined.
 */
#include <algorithm>

#include "renderer/shaders/building.h"
#include "renderer/vulkan/device.h"

namespace {

constexpr uint32_t SETS_FOR_THREE_LAYERS = 8;

constexpr uint32_t REPLACE = 0;
constexpr uint32_t FILTER = STATE_BLEND_FILTER;
// Multiplies source and destination just as the filter does, with the factors exchanged, so the
// rules treat the two alike.
constexpr uint32_t FILTER_SWAPPED = STATE_SRCBLEND_ZERO | STATE_DSTBLEND_SRC_COLOR;
constexpr uint32_t ADD = STATE_BLEND_ADD;
constexpr uint32_t ADD_BY_ALPHA = STATE_SRCBLEND_SRC_ALPHA | STATE_DSTBLEND_ONE;
constexpr uint32_t ADD_BY_INVERSE_ALPHA = STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA | STATE_DSTBLEND_ONE;
constexpr uint32_t MIX_BY_ALPHA = STATE_BLEND_ALPHA;
constexpr uint32_t MIX_BY_INVERSE_ALPHA = STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA | STATE_DSTBLEND_SRC_ALPHA;
constexpr uint32_t FILTER_PLUS_ALPHA = STATE_SRCBLEND_DST_COLOR | STATE_DSTBLEND_SRC_ALPHA;

// When a stage with `nextBlend` follows one with `baseBlend`, its layer joins by `mode`, and the
// whole is drawn with `mergedBlend`. Weighting by alpha moves into the mode, which is why such
// pairs end as a plain ADD.
struct mergeRule_t {
    uint32_t baseBlend;
    uint32_t nextBlend;
    layerMode_t mode;
    uint32_t mergedBlend;
};

constexpr mergeRule_t MERGE_RULES[] = {
    {REPLACE, FILTER_SWAPPED, LAYER_MODULATE, REPLACE},
    {REPLACE, FILTER, LAYER_MODULATE, REPLACE},
    {FILTER, FILTER, LAYER_MODULATE, FILTER},
    {FILTER_SWAPPED, FILTER, LAYER_MODULATE, FILTER},
    {FILTER, FILTER_SWAPPED, LAYER_MODULATE, FILTER},
    {FILTER_SWAPPED, FILTER_SWAPPED, LAYER_MODULATE, FILTER},
    {REPLACE, ADD, LAYER_ADD, REPLACE},
    {ADD, ADD, LAYER_ADD, ADD},
    {ADD_BY_ALPHA, ADD_BY_ALPHA, LAYER_ADD_BY_ALPHA, ADD},
    {ADD_BY_INVERSE_ALPHA, ADD_BY_INVERSE_ALPHA, LAYER_ADD_BY_INVERSE_ALPHA, ADD},
    {REPLACE, MIX_BY_ALPHA, LAYER_MIX_BY_ALPHA, REPLACE},
    {REPLACE, MIX_BY_INVERSE_ALPHA, LAYER_MIX_BY_INVERSE_ALPHA, REPLACE},
    {REPLACE, FILTER_PLUS_ALPHA, LAYER_MODULATE_PLUS_ALPHA, REPLACE},
};

// Blend and depth writing may differ; the merged stage keeps the base's depth writing. An alpha
// test on either side prevents merging: on the base by the first check, on the next by the
// comparison.
bool TestsAgree(const stageRecord_t& base, const stageRecord_t& next) {
    if (base.isDepthFragment || next.isDepthFragment || (base.stateBits & STATE_ALPHA_TEST)) return false;
    return ((base.stateBits ^ next.stateBits) & ~(STATE_BLEND | STATE_DEPTH_WRITE)) == 0;
}

layerMode_t WithSeparateColors(layerMode_t mode) {
    if (mode == LAYER_MODULATE) return LAYER_MODULATE_SEPARATE;
    return mode == LAYER_ADD || mode == LAYER_ADD_TINTED ? LAYER_ADD_SEPARATE : mode;
}

// `baseBlend` is what the base's blend was before any merging.
bool TryMerge(stageRecord_t& base, uint32_t baseBlend, const stageRecord_t& next) {
    const mergeRule_t* rule = std::ranges::find_if(MERGE_RULES, [&](const mergeRule_t& row) {
        return row.baseBlend == baseBlend && row.nextBlend == Stage_Blend(next);
    });
    if (rule == std::end(MERGE_RULES) || !TestsAgree(base, next)) return false;

    layerMode_t mode = rule->mode;
    if (mode == LAYER_ADD && base.layers[0].rgbGen != RGBGEN_IDENTITY) mode = LAYER_ADD_TINTED;
    // A third layer must combine like the second. The test precedes the change to separate colors,
    // so a pair that already has separate modulate or add colors takes no third, while a plain
    // pair may take one with colors of its own.
    if (base.layerCount > 1 && base.layerModes[1] != mode) return false;
    if (!Shader_SameColors(base.layers[0], next.layers[0])) mode = WithSeparateColors(mode);

    base.layers[base.layerCount] = next.layers[0];
    base.layerModes[base.layerCount] = mode;
    base.stateBits = (base.stateBits & ~STATE_BLEND) | rule->mergedBlend;
    ++base.layerCount;

    // Where the order does not matter the lightmap goes second, so that r_lightmap can blank the first layer.
    if (base.layerCount == 2 && base.layers[0].isLightmap && (mode == LAYER_MODULATE || mode == LAYER_ADD))
        std::swap(base.layers[0], base.layers[1]);
    return true;
}

bool TakesThirdLayer(const stageRecord_t& base, uint32_t baseBlend) {
    if (vk_caps.max_sets_bound < SETS_FOR_THREE_LAYERS) return false;
    // Filter pairs and plain additive pairs stop at two layers.
    return baseBlend == REPLACE || base.layerModes[1] >= LAYER_ADD_BY_ALPHA;
}

}  // namespace

// Constants and waves count only where the generator uses them. Stages also share color streams by
// this test, so a new generator with parameters must be compared here.
bool Shader_SameColors(const texLayer_t& a, const texLayer_t& b) {
    if (a.rgbGen != b.rgbGen || a.alphaGen != b.alphaGen || a.fogAdjust != b.fogAdjust) return false;
    return (a.rgbGen != RGBGEN_CONST || a.constantColor == b.constantColor) &&
           (a.rgbGen != RGBGEN_WAVE || a.rgbWave == b.rgbWave) &&
           (a.alphaGen != ALPHAGEN_CONST || a.constantColor.a == b.constantColor.a) &&
           (a.alphaGen != ALPHAGEN_WAVE || a.alphaWave == b.alphaWave);
}

void Shader_MergeStages(shaderWork_t& work) {
    std::vector<stageRecord_t>& stages = work.workStages;
    for (auto base = stages.begin(); base != stages.end(); ++base) {
        // Kept from before merging, as `TryMerge` rewrites the blend. Two stages that add by alpha
        // become ADD, yet a third must still match the rule for ADD_BY_ALPHA.
        const uint32_t baseBlend = Stage_Blend(*base);
        while (base + 1 != stages.end() && TryMerge(*base, baseBlend, base[1])) {
            // Erasing leaves `base` valid and brings the following stage next to it for another
            // try.
            stages.erase(base + 1);
            work.isMultiLayer = true;
            if (base->layerCount == STAGE_LAYER_LIMIT || !TakesThirdLayer(*base, baseBlend)) break;
        }
    }
}
