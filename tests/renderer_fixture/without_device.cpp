/*
 * Sets up the renderer's tables and stores without a window or device, filling in by hand the
 * limits and sizes a device start would have found.
 */
#include "renderer/backend/commands.h"
#include "renderer/images/image.h"
#include "renderer/models/model.h"
#include "renderer/scene/scene.h"
#include "renderer/shaders/fog.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/skin.h"
#include "renderer/shaders/waves.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"
#include "renderer_fixture/test_renderer.h"

void TestRenderer::StartWithoutDevice() {
    exports_ = R_InitRefApi(REF_API_VERSION, imports);
    // Ends what an earlier start left behind, and does so before the hunk under it is cleared.
    exports_->RE_Shutdown(SHUTDOWN_KEEP_ALL);
    Hunk_Clear();
    hasWorld_ = false;

    // Both copies are needed: the renderer's own code reads `video.config`, and the fixture's
    // Scene() takes its size from `config`.
    config = video.config = {.max_texture_size = 2048,
                             .texture_units = 8,
                             .color_bits = 32,
                             .stencil_bits = 8,
                             .render_width = TEST_SIDE,
                             .render_height = TEST_SIDE};
    vk_caps = {.max_sets_bound = 8};
    renderer.isRegistered = true;

    R_BuildWaveTables();
    R_BuildFogTable();
    R_BuildNoiseTables();
    R_RegisterVariables(true);
    R_InitSceneStore();
    R_InitCommandList();
    R_ImageSystemInit();
    vk_create_standard_pipelines();
    R_InitShaderSystem();
    R_ResetSkins();
    R_ResetModelTable();
}
