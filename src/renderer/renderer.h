// The renderer's one door: the client hands it a table of services and gets a table of operations back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abi/font.h"
#include "abi/scene.h"
#include "abi/services.h"
#include "abi/tag.h"
#include "common/cvar.h"
#include "common/hunk.h"
#include "filesystem/files.h"
#include "platform/window.h"

constexpr int REF_API_VERSION = 8;

enum printLevel_t { PRINTLEVEL_ALL, PRINTLEVEL_DEVELOPER, PRINTLEVEL_WARNING, PRINTLEVEL_ERROR };

enum refShutdownCode_t {
    SHUTDOWN_KEEP_ALL,     // only what the level loaded goes
    SHUTDOWN_KEEP_WINDOW,  // the device goes too
    SHUTDOWN_DESTROY_WINDOW,
    SHUTDOWN_UNLOAD_LIBRARY,
};

// RGBA, rows from the top. Empty when there is no picture.
struct picture_t {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The light at a point of the world. Colours are in the range of bytes; the direction points at the light.
struct lightSample_t {
    vector3_t ambient;
    vector3_t directed;
    vector3_t direction;
};

// Bits 0, 1 and 2 of the colour are red, green and blue.
using debugPolygonFunc_t = void (*)(int colorBits, std::span<const vector3_t> points);

// All that the renderer needs of the engine besides base/. Each does what the engine's function of that name does.
struct refImports_t {
    __attribute__((format(NEMRA_PRINTF, 2, 3))) void (*Printf)(printLevel_t level, const char* format, ...);
    int (*Milliseconds)();      // scaled by `timescale`
    int64_t (*Microseconds)();  // not scaled: what work takes is measured with it
    int32_t (*Com_LocalTime)(localTime_t* calendar);

    void* (*Hunk_Alloc)(size_t size, hunkPreference_t preference);
    TempBlock (*Hunk_TempBlock)(size_t size);

    cvar_t* (*Cvar_Get)(const char* name, const char* defaultValue, uint32_t flags);
    void (*Cvar_SetValidation)(cvar_t* var, const char* minText, const char* maxText, cvarValidation_t kind);
    void (*Cvar_SetDescription)(cvar_t* var, const char* text);
    const char* (*Cvar_GetStringValue)(const char* name);
    int (*Cvar_GetIntegerValue)(const char* name);

    void (*Cmd_AddCommand)(const char* name, commandFunc_t function);
    void (*Cmd_RemoveCommand)(const char* name);
    int (*Cmd_Argc)();
    const char* (*Cmd_Argv)(int index);

    std::span<const uint8_t> (*CM_ClusterPVS)(int cluster);
    void (*CM_DebugSurfaceDraw)(debugPolygonFunc_t draw);

    FileBuffer (*FS_ReadFile)(const char* name);
    int (*FS_ReadFileLength)(const char* name);
    std::vector<std::string> (*FS_ListPathFiles)(std::string_view path, std::string_view extension);
    bool (*FS_WriteFile)(const char* name, std::span<const uint8_t> bytes);
    bool (*FS_HomeFileExists)(const char* name);

    // A video on a surface. Playing gives its handle or -1; uploading calls RE_UploadCinematic.
    int (*CIN_PlayCinematic)(const char* name, int x, int y, int width, int height, int flags);
    void (*CIN_RunCinematic)(int handle);
    void (*CIN_UploadCinematic)(int handle);
    void (*CL_WriteAVIVideoFrame)(std::span<const uint8_t> frame);

    // The pixels to save are RGB, rows from the bottom. The first returns the encoded size, or 0 when it does not fit.
    size_t (*SaveJPGToBuffer)(std::span<uint8_t> buffer, int quality, int width, int height,
                              std::span<const uint8_t> pixels, int rowPadding);
    bool (*SaveJPG)(const char* name, int quality, int width, int height, std::span<const uint8_t> pixels,
                    int rowPadding);
    picture_t (*LoadJPG)(const char* name);

    bool (*CL_IsMinimized)();
    void (*CL_SetScaling)(float factor, int width, int height);
    void (*Sys_SetClipboardBitmap)(std::span<const uint8_t> bitmap);
    bool (*Sys_IsLowPhysicalMemory)();

    bool (*GLW_InitGamma)(video_config_t& config);
    void (*GLW_SetGammaRamp)(gammaTable_t red, gammaTable_t green, gammaTable_t blue);
    void (*GLW_StartVulkan)(video_config_t& config);
    void (*GLW_ShutdownVulkan)(bool unloadLibrary);
    PFN_vkVoidFunction (*GLW_VkGetInstanceProcAddr)(VkInstance instance, const char* name);
    bool (*GLW_CreateVulkanSurface)(VkInstance instance, VkSurfaceKHR* surface);
};

// Register only between RE_BeginLevelLoad and RE_Shutdown. At other times, whatever draws does nothing.
struct refExports_t {
    void (*RE_Shutdown)(refShutdownCode_t code);

    // Loading. Starting opens the window if there is none, and forgets all that was registered. Handles are 0 on
    // failure; a map that cannot be loaded is a drop error.
    void (*RE_BeginLevelLoad)(video_config_t& config);
    refHandle_t (*RE_RegisterModel)(const char* name);
    refHandle_t (*RE_RegisterSkin)(const char* name);
    refHandle_t (*RE_RegisterShader)(const char* name);
    refHandle_t (*RE_RegisterShaderNoMip)(const char* name);
    void (*RE_LoadWorldMap)(const char* name);
    void (*RE_SetExternalVis)(std::span<const uint8_t> rows);  // used in place of the next maps' own, not copied
    void (*RE_EndLevelLoad)();

    // A scene: begin it, add to it, render it. A frame may hold several.
    void (*RE_BeginScene)();
    void (*RE_AddRefEntityToScene)(const refEntity_t& entity, bool shaderTimeIsMs);
    void (*RE_AddPolyToScene)(refHandle_t shader, int vertexesEach, std::span<const polyVertex_t> vertexes);
    std::optional<lightSample_t> (*RE_SampleLightGrid)(vector3_t point);
    void (*RE_AddDlightToScene)(vector3_t origin, float intensity, vector3_t color);
    void (*RE_AddAdditiveDlightToScene)(vector3_t origin, float intensity, vector3_t color);
    void (*RE_AddLinearLightToScene)(vector3_t start, vector3_t end, float intensity, vector3_t color);
    void (*R_RenderScene)(const sceneDef_t& scene);

    // Pictures, in render pixels. A null colour is white. Raw pixels are RGBA, and their sides powers of two.
    void (*RE_SetDrawColor)(const vector4_t* color);
    void (*RE_DrawStretchPic)(float x, float y, float width, float height, float s1, float t1, float s2, float t2,
                              refHandle_t shader);
    void (*RE_StretchRaw)(int x, int y, int width, int height, int columns, int rows, std::span<const uint8_t> pixels,
                          int cinematic, bool dirty);
    void (*RE_UploadCinematic)(int columns, int rows, std::span<const uint8_t> pixels, int cinematic, bool dirty);

    // Nothing is drawn before the frame ends. Either pointer may be null.
    void (*RE_BeginFrame)(stereoEye_t eye);
    void (*RE_EndFrame)(int* frontEndMsec, int* backEndMsec);

    // Cuts the world with the prism that a convex polygon sweeps along `projection`. Returns the number of fragments.
    int (*RE_ProjectMark)(std::span<const vector3_t> polygon, vector3_t projection, std::span<vector3_t> points,
                          std::span<markFragment_t> fragments);
    bool (*RE_InterpolateTag)(tagOrientation_t& tag, refHandle_t model, int startFrame, int endFrame, float fraction,
                              const char* tagName);
    bounds_t (*RE_GetModelBounds)(refHandle_t model);
    void (*RE_RegisterFont)(const char* name, int pointSize, fontData_t& font);
    void (*RE_RemapShader)(const char* oldShader, const char* newShader, const char* timeOffset);

    // The map's entity text, token by token. False once at its end, after which it starts over.
    bool (*RE_NextEntityToken)(std::span<char> buffer);
    bool (*RE_PointInPVS)(vector3_t from, vector3_t to);

    // Hands this frame to CL_WriteAVIVideoFrame when it ends; the buffers must live until then. The size is the one
    // given to CL_SetScaling, and each buffer holds `height` rows of 3 x `width` bytes rounded up to 4.
    void (*RE_CaptureVideoFrame)(int width, int height, std::span<uint8_t> captureBuffer,
                                 std::span<uint8_t> encodeBuffer, bool motionJpeg);
    void (*RE_DropFrameCommands)();  // this frame is not drawn, unless it is to be captured
    void (*RE_ApplyBloomNow)();      // what is drawn from here on does not glow
    void (*R_BuildColorTables)();
    bool (*RE_CanRenderMinimized)();
    const video_config_t& (*RE_GetVideoConfig)();
    void (*RE_AllowVertexLight)(bool allow);
    void (*RE_WaitRenderIdle)();

    // Of the last view: two sides, bottom and top, and the near plane. The normals point inwards.
    std::span<const plane_t, 5> (*RE_GetViewFrustum)();
};

// Copies the services. Null, with a message, unless the version is REF_API_VERSION.
const refExports_t* R_InitRefApi(int version, const refImports_t& imports);
