// The pipelines that belong to no shader.
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline_table.h"
#include "renderer/vulkan/state.h"

// Holds the numbers that vk_find_or_add_pipeline returns, not Vulkan handles.
vk_standard_pipelines_t vk_pipes;

namespace {

constexpr vk_face_culling_t CULLINGS[] = {CULL_FRONT_SIDED, CULL_BACK_SIDED, CULL_TWO_SIDED};
// These values also serve as array indexes, false being 0 and true 1.
constexpr bool BOTH[] = {false, true};
constexpr int AXIS_LINE_WIDTH = 3;

// Each definition gets its number whatever cg_shadows says; the setting decides only the createNow
// argument.
void DefineShadows() {
    const bool createNow = cg_shadows->intValue != SHADOWS_NONE;
    // The edges are drawn with one side culled at a time, so there is no two-sided entry. A mirror
    // reverses the winding and needs definitions of its own.
    for (const vk_face_culling_t culling : {CULL_FRONT_SIDED, CULL_BACK_SIDED}) {
        for (const bool mirror : BOTH) {
            vk_pipes.shadow_edge_pipes[culling][mirror] = vk_find_or_add_pipeline({.shader_type = PROGRAM_TEXTURE,
                                                                                   .face_culling = culling,
                                                                                   .mirror = mirror,
                                                                                   .shadow_phase = SHADOW_PHASE_EDGES},
                                                                                  createNow);
        }
    }
    // Culling and mirror are not given and keep their defaults, so one pipeline serves for the
    // fill.
    vk_pipes.shadow_fill_pipe = vk_find_or_add_pipeline({.shader_type = PROGRAM_TEXTURE,
                                                         .state_bits = STATE_BLEND_FILTER | STATE_DEPTH_WRITE,
                                                         .shadow_phase = SHADOW_PHASE_FILL,
                                                         .primitives = PRIMITIVE_TRIANGLE_STRIP},
                                                        createNow);
}

// A pass over surfaces needs a pipeline for each way that they are drawn.
void DefineSurfacePass(uint32_t (&pipes)[CULL_COUNT][2], vk_shader_type_t type, uint32_t stateBits, bool createNow) {
    // Makes six definitions, one for each culling with and without the offset. The initialiser is
    // positional: type, state bits, culling and offset must stay in the order of the fields of
    // vk_pipeline_def_t.
    for (const vk_face_culling_t culling : CULLINGS) {
        for (const bool offset : BOTH)
            pipes[culling][offset] = vk_find_or_add_pipeline({type, stateBits, culling, offset}, createNow);
    }
}

void DefineFog() {
    // The equal test keeps this fog to the pixels where the same geometry has already written its
    // depth. The volume's pipelines ask for no such test.
    DefineSurfacePass(vk_pipes.fog_pipes[FOG_PIPE_DEPTH_EQUAL], PROGRAM_FOG, STATE_BLEND_ALPHA | STATE_DEPTH_EQUAL,
                      true);
    DefineSurfacePass(vk_pipes.fog_pipes[FOG_PIPE_VOLUME], PROGRAM_FOG, STATE_BLEND_ALPHA, true);
}

void DefineProjectedLights() {
    // The light is multiplied by what is already there and added to it: light of 0.4 over 0.5
    // gives 0.4 * 0.5 + 0.5 = 0.7, and black stays black.
    constexpr uint32_t BRIGHTEN = STATE_SRCBLEND_DST_COLOR | STATE_DSTBLEND_ONE;
    for (const bool additive : BOTH) {
        DefineSurfacePass(vk_pipes.light_add_pipes[additive], PROGRAM_TEXTURE,
                          (additive ? STATE_BLEND_ADD : BRIGHTEN) | STATE_DEPTH_EQUAL,
                          r_dlightMode->intValue == DLIGHT_PROJECTED);
    }
}

// Makes 3 * 2 * 2 * 2 = 24 definitions for a type of light, and none of them is asked for in
// advance.
void DefinePixelLights(uint32_t (&pipes)[CULL_COUNT][2][2][2], vk_shader_type_t type) {
    for (const vk_face_culling_t culling : CULLINGS) {
        for (const bool offset : BOTH) {
            vk_pipeline_def_t def = {type, STATE_BLEND_ADD | STATE_DEPTH_EQUAL, culling, offset};
            for (const bool fog : BOTH) {
                for (const bool twoSided : BOTH) {
                    // One definition is reused through the inner loops. Both fields are set on
                    // every turn, so nothing carries over from the turn before.
                    def.fog_stage = fog;
                    def.two_sided_light = twoSided;
                    pipes[culling][offset][fog][twoSided] = vk_find_or_add_pipeline(def, false);
                }
            }
        }
    }
}

// Culling is left at its default, so a caller that needs another one, such as the axis, has to
// spell out its definition.
uint32_t DefineTextured(uint32_t stateBits, vk_primitives_t primitives) {
    return vk_find_or_add_pipeline({.shader_type = PROGRAM_TEXTURE, .state_bits = stateBits, .primitives = primitives},
                                   false);
}

void DefineDebugDrawing() {
    // The shader type is itself the first index, so `wire_pipes` must reach as far as the largest
    // of these three values.
    for (const vk_shader_type_t color : {PROGRAM_COLOR_WHITE, PROGRAM_COLOR_GREEN, PROGRAM_COLOR_RED}) {
        for (const vk_face_culling_t culling : {CULL_FRONT_SIDED, CULL_BACK_SIDED}) {
            vk_pipes.wire_pipes[color][culling] =
                vk_find_or_add_pipeline({color, STATE_POLYGON_LINE | STATE_DEPTH_WRITE, culling}, false);
        }
    }
    vk_pipes.normal_lines_pipe = DefineTextured(STATE_DEPTH_WRITE, PRIMITIVE_LINES);
    vk_pipes.debug_fill_pipe = DefineTextured(STATE_BLEND_ADD | STATE_DEPTH_WRITE, PRIMITIVE_TRIANGLES);
    vk_pipes.debug_outline_pipe =
        DefineTextured(STATE_BLEND_ADD | STATE_DEPTH_WRITE | STATE_POLYGON_LINE, PRIMITIVE_LINES);
    // With the depth test off, the images cover whatever the scene has drawn.
    vk_pipes.image_browser_pipe = DefineTextured(STATE_BLEND_ALPHA | STATE_DEPTH_TEST_OFF, PRIMITIVE_TRIANGLE_STRIP);
}

void DefineEntityShapes() {
    vk_pipes.beam_pipe = DefineTextured(STATE_BLEND_ADD, PRIMITIVE_TRIANGLE_STRIP);
    // Vulkan allows a line width other than 1 only where the wide lines feature is enabled, so the
    // 3 is asked for only then.
    vk_pipes.axis_pipe = vk_find_or_add_pipeline({.shader_type = PROGRAM_TEXTURE,
                                                  .state_bits = STATE_DEPTH_WRITE,
                                                  .face_culling = CULL_TWO_SIDED,
                                                  .primitives = PRIMITIVE_LINES,
                                                  .line_width = vk.has_wide_lines ? AXIS_LINE_WIDTH : 0},
                                                 false);
}

}  // namespace

// cg_shadows and r_dlightMode are read at this moment, and a later change does not alter the
// choices made here. The call to vk_mark_world_pipelines stays last, so that the standard
// definitions are all in the table before the mark is set.
void vk_create_standard_pipelines() {
    // The sky box is only ever seen from within, but a mirror reverses its winding.
    vk_pipes.sky_pipe = vk_find_or_add_pipeline({PROGRAM_IDENTITY_LIGHT, 0, CULL_TWO_SIDED}, true);
    DefineShadows();
    DefineFog();
    DefineProjectedLights();
    DefinePixelLights(vk_pipes.pixel_light_pipes, PROGRAM_POINT_LIGHT);
    DefinePixelLights(vk_pipes.pixel_line_light_pipes, PROGRAM_LINE_LIGHT);
    DefineDebugDrawing();
    DefineEntityShapes();
    // Without fragment writes the definition still gets its number, but the pipeline is not asked
    // for now.
    vk_pipes.flare_test_pipe = vk_find_or_add_pipeline(
        {.shader_type = PROGRAM_FLARE_TEST, .face_culling = CULL_TWO_SIDED, .primitives = PRIMITIVE_POINTS},
        vk_caps.has_fragment_writes);

    vk_mark_world_pipelines();
}
