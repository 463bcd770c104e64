// From a pipeline definition to programs, vertex input and fixed-function state.
#include <algorithm>
#include <array>

#include "base/error.h"
#include "renderer/backend/batch.h"
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline_table.h"
#include "renderer/vulkan/programs.h"
#include "renderer/vulkan/targets.h"
#include "renderer/vulkan/vertex_layout.h"

namespace {

// These numbers are shared with the fragment programs.
enum constant_t : uint32_t {
    // The enumerators are the constant ids that ConstantsOf sets, so their order matters:
    // inserting one in the middle would shift every later constant away from the number that the
    // programs use for it.
    CONSTANT_ALPHA_TEST,
    CONSTANT_ALPHA_REFERENCE,
    CONSTANT_NEARLY_OPAQUE,
    CONSTANT_ALPHA_TO_COVERAGE,
    CONSTANT_COLOR,
    CONSTANT_TWO_SIDED,
    CONSTANT_COMBINATION,
    CONSTANT_BLEND_DISCARD,
    CONSTANT_IDENTITY_LIGHT,
};

// The value itself goes to the fragment program as CONSTANT_COMBINATION, so a new way to combine
// layers belongs at the end.
enum combination_t {
    MODULATE,
    ADD,
    ADD_TINTED,
    ADD_BY_ALPHA,
    ADD_BY_INVERSE_ALPHA,
    MIX_BY_ALPHA,
    MIX_BY_INVERSE_ALPHA,
    MODULATE_PLUS_ALPHA,
};

enum blendDiscard_t { DISCARD_NOTHING, DISCARD_TRANSPARENT, DISCARD_BLACK };

constexpr float NEARLY_OPAQUE = 0.85f;
constexpr float HALF_OPAQUE = 0.5f;

// `ownColors` means that each layer reads a colour stream of its own; otherwise the colours of the
// first layer are the only ones.
struct textureProgram_t {
    int layers;
    bool ownColors;
    combination_t combination;
};

// One row for each pair of types from PROGRAM_TEXTURE on.
constexpr textureProgram_t TEXTURE_PROGRAMS[] = {
    {1, false, MODULATE},
    {2, false, MODULATE},
    {2, false, ADD},
    {2, false, ADD_TINTED},
    {3, false, MODULATE},
    {3, false, ADD},
    {3, false, ADD_TINTED},
    {2, true, ADD_TINTED},
    {2, true, MODULATE},
    {2, true, ADD_BY_ALPHA},
    {2, true, ADD_BY_INVERSE_ALPHA},
    {2, true, MIX_BY_ALPHA},
    {2, true, MIX_BY_INVERSE_ALPHA},
    {2, true, MODULATE_PLUS_ALPHA},
    {3, true, ADD_TINTED},
    {3, true, MODULATE},
    {3, true, ADD_BY_ALPHA},
    {3, true, ADD_BY_INVERSE_ALPHA},
    {3, true, MIX_BY_ALPHA},
    {3, true, MIX_BY_INVERSE_ALPHA},
    {3, true, MODULATE_PLUS_ALPHA},
};
// With 21 rows this is 9 + 2 * 21 = 51. A type added to the enumeration without its row, or the
// other way round, stops the build here instead of shifting the lookup in TexturePrograms.
static_assert(PROGRAM_TEXTURE + 2 * std::size(TEXTURE_PROGRAMS) == PROGRAM_COUNT);
static_assert(std::ranges::all_of(TEXTURE_PROGRAMS, [](const textureProgram_t& row) {
    return row.layers >= 1 && row.layers <= BATCH_LAYERS;
}));

struct programs_t {
    std::string vertex;
    std::string fragment;
    uint32_t streams;  // besides the positions
    combination_t combination = MODULATE;
};

// Takes the row from half the distance to PROGRAM_TEXTURE and the environment variant from its odd
// remainder. Type 38, for example, is 29 past the start: row 14, which is three layers with their
// own colours, and remainder 1, so the vertex program is "triple-texture+cl+env" and the fragment
// program "triple-texture+cl".
programs_t TexturePrograms(const vk_pipeline_def_t& def) {
    constexpr std::array<const char*, BATCH_LAYERS> LAYER_WORDS = {"single", "double", "triple"};
    const textureProgram_t& row = TEXTURE_PROGRAMS[(def.shader_type - PROGRAM_TEXTURE) / 2];
    const bool environment = (def.shader_type - PROGRAM_TEXTURE) % 2 == PROGRAM_ENVIRONMENT_OFFSET;

    // An environment variant reads normals in place of the first layer's coordinates, which it
    // computes. The shifts below rely on the stream bits of successive layers being neighbours,
    // for coordinates as well as for colours.
    uint32_t streams = STREAM_COLOR0 | (environment ? STREAM_NORMAL : STREAM_ST0);
    for (int layer = 1; layer < row.layers; ++layer) {
        streams |= STREAM_ST0 << layer | (row.ownColors ? STREAM_COLOR0 << layer : 0);
    }

    // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): each row has one to three layers, as asserted above
    const std::string stem = std::string{LAYER_WORDS[row.layers - 1]} + "-texture" + (row.ownColors ? "+cl" : "");
    const char* fog = def.fog_stage ? "+fog" : "";
    // Only the vertex program knows of the environment variant, as the fragment program receives
    // finished coordinates either way. Fog changes both names.
    return {stem + (environment ? "+env" : "") + fog, stem + fog, streams, row.combination};
}

// The range check has to come before the switch, because its default case uses the type to index
// TEXTURE_PROGRAMS. The cases that name no combination keep MODULATE.
programs_t ProgramsOf(const vk_pipeline_def_t& def) {
    if (def.shader_type < 0 || def.shader_type >= PROGRAM_COUNT) {
        Com_Error(ERROR_DROP, "create_pipeline: unknown shader type %i\n", def.shader_type);
    }
    const std::string light = def.fog_stage ? "light fog" : "light";

    switch (def.shader_type) {
    case PROGRAM_COLOR_WHITE:
    case PROGRAM_COLOR_GREEN:
    case PROGRAM_COLOR_RED: return {"single-color", "single-color", 0};
    case PROGRAM_FOG: return {"fog-only", "fog-only", 0};
    case PROGRAM_FLARE_TEST: return {"dot", "dot", 0};
    case PROGRAM_POINT_LIGHT: return {light, light, STREAM_ST0 | STREAM_NORMAL};
    case PROGRAM_LINE_LIGHT: return {light, "linear " + light, STREAM_ST0 | STREAM_NORMAL};
    case PROGRAM_DEPTH_FRAGMENT: return {"single-texture", "single-texture df", STREAM_COLOR0 | STREAM_ST0};
    case PROGRAM_IDENTITY_LIGHT: return {"single-texture ident.color", "single-texture ident.color", STREAM_ST0};
    default: return TexturePrograms(def);
    }
}

// Finds which fragments leave the picture as it was, so that the program may drop them. Both
// factors have to match: with source alpha and its inverse, an alpha of 0 adds nothing and keeps
// the target; with one and one, black adds nothing. For other blends nothing is dropped, nor is it
// with a single sample.
blendDiscard_t BlendDiscardOf(const vk_pipeline_def_t& def) {
    if (!def.blend_discard || vk.main_samples == VK_SAMPLE_COUNT_1_BIT) return DISCARD_NOTHING;
    const uint32_t blend = def.state_bits & STATE_BLEND;
    if (blend == STATE_BLEND_ALPHA) return DISCARD_TRANSPARENT;
    return blend == STATE_BLEND_ADD ? DISCARD_BLACK : DISCARD_NOTHING;
}

// Gathers the values that are fixed when the pipeline is made. A later change to what they come
// from, such as vk.overbright_shift, reaches only pipelines that are made again.
vk_constants_t ConstantsOf(const vk_pipeline_def_t& def, combination_t combination, bool alphaToCoverage) {
    const uint32_t alphaTest = def.state_bits & STATE_ALPHA_TEST;
    vk_constants_t constants;
    // The test bits become a number from 0 to 3: 0x2000 / 0x1000 is 2, and 0 means no test.
    constants.SetInt(CONSTANT_ALPHA_TEST, static_cast<int>(alphaTest / STATE_ALPHA_TEST_GT_0));
    // The first test compares with 0. The two tests around 128 compare with a half, as the
    // programs see alpha from 0 to 1 and not as a byte.
    constants.SetFloat(CONSTANT_ALPHA_REFERENCE, alphaTest > STATE_ALPHA_TEST_GT_0 ? HALF_OPAQUE : 0);
    constants.SetFloat(CONSTANT_NEARLY_OPAQUE, NEARLY_OPAQUE);
    constants.SetInt(CONSTANT_ALPHA_TO_COVERAGE, alphaToCoverage);
    // The three single-colour types are numbered 0 to 2, and that number picks the colour. They
    // have to stay the first types for this comparison to hold.
    constants.SetInt(CONSTANT_COLOR, def.shader_type <= PROGRAM_COLOR_RED ? def.shader_type : 0);
    constants.SetInt(CONSTANT_TWO_SIDED, def.two_sided_light);
    constants.SetInt(CONSTANT_COMBINATION, combination);
    constants.SetInt(CONSTANT_BLEND_DISCARD, BlendDiscardOf(def));
    // A shift of 1 gives 0.5, and a shift of 0 gives full white. The gamma pass multiplies by the
    // opposite scale, 1 << shift.
    constants.SetFloat(CONSTANT_IDENTITY_LIGHT, 1.0f / static_cast<float>(1 << vk.overbright_shift));
    return constants;
}

VkPrimitiveTopology TopologyOf(vk_primitives_t primitives) {
    switch (primitives) {
    case PRIMITIVE_TRIANGLE_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case PRIMITIVE_LINES: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PRIMITIVE_POINTS: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// A mirrored view turns the winding of triangles around, so the side to cull is swapped with it. A
// front-sided surface normally culls back faces, and front faces in a mirror. Two-sided surfaces
// need no such care.
VkCullModeFlags CullModeOf(const vk_pipeline_def_t& def) {
    switch (def.face_culling) {
    case CULL_FRONT_SIDED: return def.mirror ? VK_CULL_MODE_FRONT_BIT : VK_CULL_MODE_BACK_BIT;
    case CULL_BACK_SIDED: return def.mirror ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_FRONT_BIT;
    case CULL_TWO_SIDED: return VK_CULL_MODE_NONE;
    default: Com_Error(ERROR_DROP, "create_pipeline: invalid face culling mode %i\n", def.face_culling);
    }
}

void SetRasterState(const vk_pipeline_def_t& def, VkPipelineRasterizationStateCreateInfo& raster) {
    raster.polygonMode = def.state_bits & STATE_POLYGON_LINE ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.cullMode = CullModeOf(def);
    // A width of 0 leaves the recipe's own line width in place.
    if (def.line_width) raster.lineWidth = static_cast<float>(def.line_width);

    // The variables' signs are those of a depth that grows with distance.
    if (def.polygon_offset) {
        // Depth here grows towards the viewer, as the compare operation in SetDepthState shows,
        // hence the minus signs. An r_offsetunits of -2 becomes a constant factor of 2, which
        // raises the depth and so brings the surface nearer.
        raster.depthBiasEnable = VK_TRUE;
        raster.depthBiasConstantFactor = -r_offsetunits->floatValue;
        raster.depthBiasSlopeFactor = -r_offsetfactor->floatValue;
    }
}

void SetDepthState(const vk_pipeline_def_t& def, VkPipelineDepthStencilStateCreateInfo& depth) {
    depth.depthTestEnable = !(def.state_bits & STATE_DEPTH_TEST_OFF);
    // The depth fragment program writes depth whatever the state bits say.
    // vk_pipeline_writes_depth tests the same condition, so the two must be changed together.
    depth.depthWriteEnable = (def.state_bits & STATE_DEPTH_WRITE) || def.shader_type == PROGRAM_DEPTH_FRAGMENT;
    // Nearer fragments have the greater depth. Equality passes too, so that a later stage on the
    // same surface is not rejected by the depth of an earlier one.
    depth.depthCompareOp = def.state_bits & STATE_DEPTH_EQUAL ? VK_COMPARE_OP_EQUAL : VK_COMPARE_OP_GREATER_OR_EQUAL;
    if (def.shadow_phase == SHADOW_PHASE_NONE) return;

    depth.stencilTestEnable = VK_TRUE;
    // This is the fill phase: the reference is left at zero, so only pixels whose count is not
    // zero are drawn. The operations left out are zero, which is VK_STENCIL_OP_KEEP, so filling
    // does not alter the counts.
    depth.front = {.compareOp = VK_COMPARE_OP_NOT_EQUAL, .compareMask = UINT8_MAX, .writeMask = UINT8_MAX};
    if (def.shadow_phase == SHADOW_PHASE_EDGES) {
        // Front-sided edges count up and back-sided ones count down, and only where the depth test
        // passes. Because the operations clamp, a decrement at 0 stays at 0, so the front-sided
        // edges have to be drawn first.
        const bool entering = def.face_culling == CULL_FRONT_SIDED;
        depth.front.compareOp = VK_COMPARE_OP_ALWAYS;
        depth.front.passOp = entering ? VK_STENCIL_OP_INCREMENT_AND_CLAMP : VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    }
    // Both faces get the same operations, so the direction of counting follows the definition's
    // culling and not the winding, which a mirror reverses.
    depth.back = depth.front;
}

// Zero bits are not a factor, so a definition that sets only one half of the blend byte is an
// error: 0x05 alone passes here but fails in DestinationFactor. SetBlendState comes here only if
// at least one half is set.
VkBlendFactor SourceFactor(uint32_t stateBits) {
    switch (stateBits & STATE_SRCBLEND) {
    case STATE_SRCBLEND_ZERO: return VK_BLEND_FACTOR_ZERO;
    case STATE_SRCBLEND_ONE: return VK_BLEND_FACTOR_ONE;
    case STATE_SRCBLEND_DST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case STATE_SRCBLEND_ONE_MINUS_DST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case STATE_SRCBLEND_SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case STATE_SRCBLEND_DST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case STATE_SRCBLEND_ONE_MINUS_DST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case STATE_SRCBLEND_ALPHA_SATURATE: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    default: Com_Error(ERROR_DROP, "create_pipeline: invalid src blend state bits\n");
    }
}

VkBlendFactor DestinationFactor(uint32_t stateBits) {
    switch (stateBits & STATE_DSTBLEND) {
    case STATE_DSTBLEND_ZERO: return VK_BLEND_FACTOR_ZERO;
    case STATE_DSTBLEND_ONE: return VK_BLEND_FACTOR_ONE;
    case STATE_DSTBLEND_SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case STATE_DSTBLEND_ONE_MINUS_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case STATE_DSTBLEND_SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case STATE_DSTBLEND_DST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case STATE_DSTBLEND_ONE_MINUS_DST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    default: Com_Error(ERROR_DROP, "create_pipeline: invalid dst blend state bits\n");
    }
}

void SetBlendState(const vk_pipeline_def_t& def, VkPipelineColorBlendAttachmentState& blend) {
    // These pipelines leave the colour image untouched; the shadow edges, for instance, only
    // change the stencil counts.
    if (def.shadow_phase == SHADOW_PHASE_EDGES || def.shader_type == PROGRAM_DEPTH_FRAGMENT ||
        def.shader_type == PROGRAM_FLARE_TEST) {
        blend.colorWriteMask = 0;
    }
    if (!(def.state_bits & STATE_BLEND)) return;

    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = blend.srcAlphaBlendFactor = SourceFactor(def.state_bits);
    blend.dstColorBlendFactor = blend.dstAlphaBlendFactor = DestinationFactor(def.state_bits);
}

}  // namespace

// The definition is translated piece by piece into a recipe. The Set functions change only what
// the definition asks for and leave the rest of the recipe at its defaults.
VkPipeline create_pipeline(const vk_pipeline_def_t& def, vk_render_pass_index_t pass) {
    const programs_t programs = ProgramsOf(def);

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    // Binds only the streams that the vertex program reads, with positions always among them. The
    // index in VERTEX_BINDINGS serves as both binding and shader location, so numbers may have
    // gaps, and reordering that table would break the programs.
    for (uint32_t i = 0; i < VERTEX_BINDINGS.size(); ++i) {
        if (!(VERTEX_BINDINGS[i].stream & (STREAM_POSITION | programs.streams))) continue;
        bindings.push_back({i, VERTEX_BINDINGS[i].stride, VK_VERTEX_INPUT_RATE_VERTEX});
        attributes.push_back({i, i, VERTEX_BINDINGS[i].format, 0});
    }

    // Only the screen map has a sample count and render pass of its own here; for every other
    // index the object is made against the main pass.
    const bool screenMap = pass == RENDER_PASS_SCREENMAP;
    // Coverage from alpha needs several samples to spread over, and an alpha test whose hard edge
    // it can soften.
    const bool alphaToCoverage = r_ext_alpha_to_coverage->intValue && vk.main_samples != VK_SAMPLE_COUNT_1_BIT &&
                                 (def.state_bits & STATE_ALPHA_TEST);
    vk_pipeline_recipe_t recipe = {.vertexProgram = programs.vertex,
                                   .fragmentProgram = programs.fragment,
                                   .constants = ConstantsOf(def, programs.combination, alphaToCoverage),
                                   .bindings = bindings,
                                   .attributes = attributes,
                                   .topology = TopologyOf(def.primitives),
                                   .samples = screenMap ? vk.smap_samples : vk.main_samples,
                                   .alphaToCoverage = alphaToCoverage,
                                   .layout = vk.pipeline_layout,
                                   .pass = screenMap ? vk_targets.screenmap.pass : vk_targets.main.pass};
    SetRasterState(def, recipe.raster);
    SetDepthState(def, recipe.depth);
    SetBlendState(def, recipe.blend);
    return vk_make_pipeline(recipe);
}
