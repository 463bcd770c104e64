/*
 * Starts and stops the renderer and fills the table of operations that the client calls.
 * R_InitRefApi stores the services in `ri`, which the rest relies on. RE_BeginLevelLoad runs
 * R_Init, which opens the window or makes the device where either is lacking, and RE_Shutdown
 * takes down as much as its code asks for. ForgetLevel clears the state of a level at both ends,
 * while `video` lasts as long as the window.
 */
#include "renderer/renderer.h"

#include "base/error.h"
#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/backend/capture.h"
#include "renderer/backend/commands.h"
#include "renderer/frame.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/models/model.h"
#include "renderer/reports.h"
#include "renderer/scene/front_end.h"
#include "renderer/scene/lighting.h"
#include "renderer/shaders/fog.h"
#include "renderer/shaders/font.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/skin.h"
#include "renderer/shaders/waves.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"
#include "renderer/vulkan/flares.h"
#include "renderer/vulkan/pipeline.h"
#include "renderer/world/world.h"

namespace {

// A device that has run for this long is made anew at the next change of level.
constexpr int DEVICE_LIFETIME_MSEC = 48 * 60 * 60 * 1000;

// Applies to each side, so four pixels are rendered for one that is read back.
constexpr int SUPERSAMPLE_FACTOR = 2;

constexpr commandDefinition_t COMMANDS[] = {
    {"imagelist", R_PrintImageList}, {"shaderlist", R_PrintShaderList}, {"skinlist", R_PrintSkinList},
    {"modellist", R_ListModels},     {"gfxinfo", R_GfxInfo_f},          {"vkinfo", R_VkInfo_f},
};

// These live as long as the window: a screenshot asked for while a level loads is taken of the first frame after it.
constexpr commandDefinition_t CAPTURE_COMMANDS[] = {
    {"screenshot", R_Screenshot_f},
    {"screenshotJPEG", R_Screenshot_f},
    {"screenshotBMP", R_Screenshot_f},
};

// The width doubles as the mark of an open window: OpenWindow leaves it set, and StopDevice zeroes
// it with the rest of `video`.
bool HasWindow() {
    return video.config.render_width != 0;
}

void ForgetLevel() {
    renderer = {};
    frontEnd = {};
    backEnd = {};
    // Points into backEnd itself, so it has to be set after the assignment above has cleared it.
    backEnd.entity = &backEnd.noEntity;
    tess = {};
    worldLightmaps = {};
    R_CancelLevelCaptures();
}

// Derives three sizes from the window's. With a window of 1920 x 1080, a render scale to 1280 x
// 720 and supersampling, 1920 x 1080 is reported, 1280 x 720 is read back and 2560 x 1440 is
// rendered. Without r_fbo all three are the same. Run it once per window: it overwrites the size
// it starts from, so a second run would take 2560 x 1440 for the window's.
void ChooseRenderSize() {
    video_config_t& config = video.config;
    video.reportedWidth = config.render_width;
    video.reportedHeight = config.render_height;

    if (r_fbo->intValue && r_renderScale->intValue) {
        config.render_width = r_renderWidth->intValue;
        config.render_height = r_renderHeight->intValue;
    }
    video.readbackWidth = config.render_width;
    video.readbackHeight = config.render_height;

    const int factor = r_fbo->intValue && r_ext_supersample->intValue ? SUPERSAMPLE_FACTOR : 1;
    config.render_width = Math_WrapMultiply(config.render_width, factor);
    config.render_height = Math_WrapMultiply(config.render_height, factor);
    ri.CL_SetScaling(static_cast<float>(factor), video.readbackWidth, video.readbackHeight);
}

void StartDevice() {
    const auto extent = [](uint32_t width, uint32_t height) { return VkExtent2D{width, height}; };
    vk_startup(video.config, extent(video.reportedWidth, video.reportedHeight),
               extent(video.readbackWidth, video.readbackHeight));
    video.deviceStartTime = ri.Milliseconds();
}

void OpenWindow() {
    if (!ri.GLW_StartVulkan) Com_Error(ERROR_FATAL, "Vulkan interface is not initialized");
    ri.GLW_StartVulkan(video.config);
    ChooseRenderSize();
    StartDevice();

    video.config.supports_hardware_gamma = false;
    ri.GLW_InitGamma(video.config);
    if (r_ignorehwgamma->intValue) video.config.supports_hardware_gamma = false;

    R_PrintDeviceReport();
}

void R_Init() {
    ri.Printf(PRINTLEVEL_ALL, "----- R_Init -----\n");
    ForgetLevel();
    R_BuildWaveTables();
    R_BuildFogTable();
    R_BuildNoiseTables();

    for (const commandDefinition_t& command : COMMANDS) ri.Cmd_AddCommand(command.name, command.function);
    // Asked before OpenWindow makes it true. With a window kept from the last level, these
    // commands are still registered.
    if (!HasWindow()) {
        for (const commandDefinition_t& command : CAPTURE_COMMANDS) ri.Cmd_AddCommand(command.name, command.function);
    }
    // Comes before OpenWindow, since choosing the sizes reads r_fbo and its companions.
    R_RegisterVariables(!HasWindow());
    R_InitSceneStore();
    R_InitCommandList();

    // After SHUTDOWN_KEEP_WINDOW the window is there but the device is not, so it is made again
    // with the sizes already chosen.
    if (!HasWindow())
        OpenWindow();
    else if (!vk_caps.ready)
        StartDevice();

    vk_alloc_persistent_descriptors();
    R_ImageSystemInit();
    R_PrintGammaSummary();
    vk_create_standard_pipelines();
    R_InitShaderSystem();
    R_ResetSkins();
    R_ResetModelTable();
    R_ResetFonts();
    ri.Printf(PRINTLEVEL_ALL, "----- finished R_Init -----\n");
}

void RE_BeginLevelLoad(video_config_t& config) {
    R_Init();
    config = video.config;
    R_ResetFlares();
    // Set last: RE_Shutdown deletes images and world resources if it finds this, so a start that
    // broke off must not leave it set.
    renderer.isRegistered = true;
}

void StopDevice(refShutdownCode_t code) {
    vk_shutdown();

    // r_device is null when the variables were never registered. A changed device closes the
    // window even under SHUTDOWN_KEEP_WINDOW, and unloads the library too.
    const bool deviceChanged = r_device && r_device->modified;
    if (code == SHUTDOWN_KEEP_WINDOW && !deviceChanged) return;

    ri.GLW_ShutdownVulkan(deviceChanged || code == SHUTDOWN_UNLOAD_LIBRARY);
    // From here HasWindow is false, so the next R_Init opens a window and adds the capture
    // commands again; hence they are removed now.
    video = {};
    for (const commandDefinition_t& command : CAPTURE_COMMANDS) ri.Cmd_RemoveCommand(command.name);
    R_CancelCaptures();
}

void RE_Shutdown(refShutdownCode_t code) {
    // The wrapping difference stays right when the millisecond counter overflows between the two
    // readings.
    if (code == SHUTDOWN_KEEP_ALL && Math_WrapSubtract(ri.Milliseconds(), video.deviceStartTime) > DEVICE_LIFETIME_MSEC)
        code = SHUTDOWN_KEEP_WINDOW;
    ri.Printf(PRINTLEVEL_ALL, "RE_Shutdown( %i )\n", code);

    for (const commandDefinition_t& command : COMMANDS) ri.Cmd_RemoveCommand(command.name);
    // Must come before ForgetLevel, which clears the flag, and before StopDevice, which takes away
    // the device that holds these resources.
    if (renderer.isRegistered) {
        R_DeleteAllImages();
        vk_release_world_resources();
    }
    R_ResetFonts();
    ForgetLevel();

    if (code != SHUTDOWN_KEEP_ALL) StopDevice(code);
}

const video_config_t& RE_GetVideoConfig() {
    return video.config;
}

// Kept in `renderer`, so ForgetLevel resets it: set it again after each RE_BeginLevelLoad.
void RE_AllowVertexLight(bool allow) {
    renderer.vertexLightAllowed = allow;
}

std::span<const plane_t, FRUSTUM_PLANES> RE_GetViewFrustum() {
    return frontEnd.view.frustum;
}

constexpr refExports_t EXPORTS = {
    .RE_Shutdown = RE_Shutdown,
    .RE_BeginLevelLoad = RE_BeginLevelLoad,
    .RE_RegisterModel = RE_RegisterModel,
    .RE_RegisterSkin = RE_RegisterSkin,
    .RE_RegisterShader = RE_RegisterShader,
    .RE_RegisterShaderNoMip = RE_RegisterShaderNoMip,
    .RE_LoadWorldMap = RE_LoadWorldMap,
    .RE_SetExternalVis = RE_SetExternalVis,
    .RE_EndLevelLoad = vk_device_wait_idle,
    .RE_BeginScene = RE_BeginScene,
    .RE_AddRefEntityToScene = RE_AddRefEntityToScene,
    .RE_AddPolyToScene = RE_AddPolyToScene,
    .RE_SampleLightGrid = RE_SampleLightGrid,
    .RE_AddDlightToScene = RE_AddDlightToScene,
    .RE_AddAdditiveDlightToScene = RE_AddAdditiveDlightToScene,
    .RE_AddLinearLightToScene = RE_AddLinearLightToScene,
    .R_RenderScene = R_RenderScene,
    .RE_SetDrawColor = RE_SetDrawColor,
    .RE_DrawStretchPic = RE_DrawStretchPic,
    .RE_StretchRaw = RE_StretchRaw,
    .RE_UploadCinematic = RE_UploadCinematic,
    .RE_BeginFrame = RE_BeginFrame,
    .RE_EndFrame = RE_EndFrame,
    .RE_ProjectMark = RE_ProjectMark,
    .RE_InterpolateTag = RE_InterpolateTag,
    .RE_GetModelBounds = RE_GetModelBounds,
    .RE_RegisterFont = RE_RegisterFont,
    .RE_RemapShader = RE_RemapShader,
    .RE_NextEntityToken = RE_NextEntityToken,
    .RE_PointInPVS = RE_PointInPVS,
    .RE_CaptureVideoFrame = RE_CaptureVideoFrame,
    .RE_DropFrameCommands = RE_DropFrameCommands,
    .RE_ApplyBloomNow = RE_ApplyBloomNow,
    .R_BuildColorTables = R_BuildColorTables,
    .RE_CanRenderMinimized = RE_CanRenderMinimized,
    .RE_GetVideoConfig = RE_GetVideoConfig,
    .RE_AllowVertexLight = RE_AllowVertexLight,
    .RE_WaitRenderIdle = vk_device_wait_idle,
    .RE_GetViewFrustum = RE_GetViewFrustum,
};

}  // namespace

// The services are stored before the version is compared, because the message about a mismatch is
// printed through them.
const refExports_t* R_InitRefApi(int version, const refImports_t& imports) {
    ri = imports;
    if (version == REF_API_VERSION) return &EXPORTS;

    ri.Printf(PRINTLEVEL_ALL, "Mismatched REF_API_VERSION: expected %i, got %i\n", REF_API_VERSION, version);
    return nullptr;
}
