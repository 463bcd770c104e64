// Pipelines are named by a small definition and kept in one table; their Vulkan objects are made on first use.
#pragma once

#include <cstdint>

constexpr uint32_t MAX_VK_PIPELINES = 1152;

// Blending, depth and alpha test of a stage. The low byte holds both blend factors, and is 0 for no blending.
enum vk_state_bits_t : uint32_t {
    STATE_SRCBLEND_ZERO = 0x1,
    STATE_SRCBLEND_ONE = 0x2,
    STATE_SRCBLEND_DST_COLOR = 0x3,
    STATE_SRCBLEND_ONE_MINUS_DST_COLOR = 0x4,
    STATE_SRCBLEND_SRC_ALPHA = 0x5,
    STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA = 0x6,
    STATE_SRCBLEND_DST_ALPHA = 0x7,
    STATE_SRCBLEND_ONE_MINUS_DST_ALPHA = 0x8,
    STATE_SRCBLEND_ALPHA_SATURATE = 0x9,
    STATE_SRCBLEND = 0xf,

    STATE_DSTBLEND_ZERO = 0x10,
    STATE_DSTBLEND_ONE = 0x20,
    STATE_DSTBLEND_SRC_COLOR = 0x30,
    STATE_DSTBLEND_ONE_MINUS_SRC_COLOR = 0x40,
    STATE_DSTBLEND_SRC_ALPHA = 0x50,
    STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA = 0x60,
    STATE_DSTBLEND_DST_ALPHA = 0x70,
    STATE_DSTBLEND_ONE_MINUS_DST_ALPHA = 0x80,
    STATE_DSTBLEND = 0xf0,

    STATE_BLEND = STATE_SRCBLEND | STATE_DSTBLEND,
    STATE_BLEND_ADD = STATE_SRCBLEND_ONE | STATE_DSTBLEND_ONE,
    STATE_BLEND_FILTER = STATE_SRCBLEND_DST_COLOR | STATE_DSTBLEND_ZERO,
    STATE_BLEND_ALPHA = STATE_SRCBLEND_SRC_ALPHA | STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA,

    STATE_DEPTH_WRITE = 0x100,
    STATE_POLYGON_LINE = 0x200,
    STATE_DEPTH_TEST_OFF = 0x400,
    STATE_DEPTH_EQUAL = 0x800,

    STATE_ALPHA_TEST_GT_0 = 0x1000,
    STATE_ALPHA_TEST_LT_128 = 0x2000,
    STATE_ALPHA_TEST_GE_128 = 0x3000,
    STATE_ALPHA_TEST = 0x3000,
};

// Which GPU programs draw. From PROGRAM_TEXTURE on, each type is followed by its variant that computes the first
// layer's coordinates from the normal (type + PROGRAM_ENVIRONMENT_OFFSET). Merged layers give the picture that their
// stages would give one after the other; the _COLORS types and those after them take a colour for each layer.
enum vk_shader_type_t : int32_t {
    PROGRAM_COLOR_WHITE = 0,
    PROGRAM_COLOR_GREEN = 1,
    PROGRAM_COLOR_RED = 2,
    PROGRAM_FOG = 3,
    PROGRAM_FLARE_TEST = 4,
    PROGRAM_POINT_LIGHT = 5,
    PROGRAM_LINE_LIGHT = 6,
    PROGRAM_DEPTH_FRAGMENT = 7,
    PROGRAM_IDENTITY_LIGHT = 8,
    PROGRAM_TEXTURE = 9,

    PROGRAM_2_MODULATE = 11,
    PROGRAM_2_ADD = 13,
    PROGRAM_2_ADD_TINTED = 15,
    PROGRAM_3_MODULATE = 17,
    PROGRAM_3_ADD = 19,
    PROGRAM_3_ADD_TINTED = 21,

    PROGRAM_2_ADD_COLORS = 23,
    PROGRAM_2_MODULATE_COLORS = 25,
    PROGRAM_2_ADD_BY_ALPHA = 27,
    PROGRAM_2_ADD_BY_INVERSE_ALPHA = 29,
    PROGRAM_2_MIX_BY_ALPHA = 31,
    PROGRAM_2_MIX_BY_INVERSE_ALPHA = 33,
    PROGRAM_2_MODULATE_PLUS_ALPHA = 35,
    PROGRAM_3_ADD_COLORS = 37,
    PROGRAM_3_MODULATE_COLORS = 39,
    PROGRAM_3_ADD_BY_ALPHA = 41,
    PROGRAM_3_ADD_BY_INVERSE_ALPHA = 43,
    PROGRAM_3_MIX_BY_ALPHA = 45,
    PROGRAM_3_MIX_BY_INVERSE_ALPHA = 47,
    PROGRAM_3_MODULATE_PLUS_ALPHA = 49,
    PROGRAM_COUNT = 51,
};
constexpr int32_t PROGRAM_ENVIRONMENT_OFFSET = 1;

// Which side of a triangle is drawn.
enum vk_face_culling_t : int32_t { CULL_FRONT_SIDED, CULL_BACK_SIDED, CULL_TWO_SIDED, CULL_COUNT };

enum vk_shadow_phase_t : int32_t { SHADOW_PHASE_NONE, SHADOW_PHASE_EDGES, SHADOW_PHASE_FILL };

enum vk_primitives_t : int32_t { PRIMITIVE_TRIANGLES, PRIMITIVE_TRIANGLE_STRIP, PRIMITIVE_LINES, PRIMITIVE_POINTS };

struct vk_pipeline_def_t {
    vk_shader_type_t shader_type = PROGRAM_COLOR_WHITE;
    uint32_t state_bits = 0;  // vk_state_bits_t
    vk_face_culling_t face_culling = CULL_FRONT_SIDED;
    bool polygon_offset = false;
    bool mirror = false;  // the winding of triangles is reversed
    vk_shadow_phase_t shadow_phase = SHADOW_PHASE_NONE;
    vk_primitives_t primitives = PRIMITIVE_TRIANGLES;
    bool fog_stage = false;  // the programs apply the fog of the uniforms
    int32_t line_width = 0;  // in pixels; 0 is 1
    bool two_sided_light = false;
    bool blend_discard = false;  // fragments that blend away to nothing may be dropped

    bool operator==(const vk_pipeline_def_t&) const = default;
};

// The index of the definition, which is added when it is new; a full table is a drop error. `createNow` makes its
// Vulkan object for the current render pass, so that the first draw does not have to.
uint32_t vk_find_or_add_pipeline(const vk_pipeline_def_t& def, bool createNow);

// The default definition for an index that is not in use.
vk_pipeline_def_t vk_copy_pipeline_def(uint32_t index);

enum vk_fog_pass_t { FOG_PIPE_DEPTH_EQUAL, FOG_PIPE_VOLUME };
enum vk_wire_color_t { WIRE_ORDINARY, WIRE_STATIC, WIRE_LIT };

// The indexes of the pipelines that belong to no shader.
struct vk_standard_pipelines_t {
    uint32_t sky_pipe;                                     // positions and coordinates
    uint32_t shadow_edge_pipes[2][2];                      // [front- or back-sided][mirror]
    uint32_t shadow_fill_pipe;                             // a strip
    uint32_t fog_pipes[2][CULL_COUNT][2];                  // [vk_fog_pass_t][culling][polygon offset]
    uint32_t light_add_pipes[2][CULL_COUNT][2];            // [additive][culling][polygon offset]
    uint32_t pixel_light_pipes[CULL_COUNT][2][2][2];       // [culling][polygon offset][fog][two-sided]
    uint32_t pixel_line_light_pipes[CULL_COUNT][2][2][2];  // likewise
    uint32_t wire_pipes[3][2];                             // [vk_wire_color_t][mirror]; positions only
    uint32_t normal_lines_pipe;                            // lines
    uint32_t debug_fill_pipe;                              // triangles
    uint32_t debug_outline_pipe;                           // lines
    uint32_t image_browser_pipe;                           // a strip
    uint32_t beam_pipe;                                    // a strip
    uint32_t axis_pipe;                                    // lines
    uint32_t flare_test_pipe;                              // points
};

// Unless it says otherwise, each draws one texture from positions, colours and coordinates.
extern vk_standard_pipelines_t vk_pipes;

// Fills `vk_pipes`. What is added to the table from then on belongs to the world.
void vk_create_standard_pipelines();
