// The services that the renderer gets of the engine.
#include "base/print.h"
#include "client/capture/capture.h"
#include "client/cinematics/cinematics.h"
#include "client/jpeg.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "client/variables.h"
#include "collision/collision.h"
#include "common/state.h"
#include "filesystem/listing.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// Characters grow with the window from this height on, in steps of a sixteenth.
constexpr int UNSCALED_HEIGHT = 1080;
// The division is in whole numbers: a height of 1440 gives 21 steps, a factor of 1.3125. At 1080
// and below it stays at 16 steps, a factor of 1.
constexpr int SCALE_STEPS = 16;

constexpr float SMALLEST_CONSOLE_SCALE = 0.5f;
// Dividing the window's width by this limits the console scale: 1920 pixels at a factor of 1 allow
// at most 20.
constexpr float NARROWEST_CONSOLE_PIXELS = 96;  // at scale 1

// The renderer's message is formatted once, into a buffer of fixed size, and then printed through
// "%s", so that a percent sign in the finished text is not taken for a format again. The level
// decides the colour code in front, or sends the text to the developer print.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void CL_RefPrintf(printLevel_t level, const char* format, ...) {
    char text[MAX_PRINT_TEXT];
    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(text, format, arguments);
    va_end(arguments);

    switch (level) {
    case PRINTLEVEL_DEVELOPER: Com_DevPrintf("%s", text); break;
    case PRINTLEVEL_WARNING: Com_Printf("^3%s", text); break;
    case PRINTLEVEL_ERROR: Com_Printf("^1%s", text); break;
    default: Com_Printf("%s", text); break;
    }
}

// The renderer calls this through its imports to report the size it draws at. The capture size is
// stored as given, while the factor only affects the character sizes.
void CL_SetScaling(float factor, int width, int height) {
    cls.display.captureWidth = width;
    cls.display.captureHeight = height;

    factor *= static_cast<float>(std::max(height * SCALE_STEPS / UNSCALED_HEIGHT, SCALE_STEPS)) / SCALE_STEPS;
    const float largest = static_cast<float>(width) / NARROWEST_CONSOLE_PIXELS / factor;
    const float scale = Math_ClampFloat(SMALLEST_CONSOLE_SCALE, largest, cl_vars.con_scale->floatValue);

    constexpr characterSizes_t PLAIN;
    // The small characters follow both con_scale and the factor, the big ones only the factor.
    const characterSizes_t sizes = {Math_FloatToInt(PLAIN.smallWidth * scale * factor),
                                    Math_FloatToInt(PLAIN.smallHeight * scale * factor),
                                    Math_FloatToInt(PLAIN.big * factor)};
    // A small enough scale can round the width down to 0. All three sizes then fall back to the
    // plain ones together, so that text keeps its width.
    cls.display.characters = sizes.smallWidth > 0 ? sizes : PLAIN;
}

void AddCoreServices(refImports_t& imports) {
    imports.Printf = CL_RefPrintf;
    // This clock follows the timescale and the one in microseconds is passed on as it is, so the
    // two must not be mixed in one measurement.
    imports.Milliseconds = CL_ScaledMilliseconds;
    imports.Microseconds = Com_Microseconds;
    imports.Com_LocalTime = Com_LocalTime;
    imports.Hunk_Alloc = Hunk_Alloc;
    // A constructor has no address to hand out, so a lambda stands in for it. The block is
    // returned by value and belongs to the renderer from then on.
    imports.Hunk_TempBlock = [](size_t size) { return TempBlock{size}; };

    imports.Cvar_Get = Cvar_Get;
    imports.Cvar_SetValidation = Cvar_SetValidation;
    imports.Cvar_SetDescription = Cvar_SetDescription;
    imports.Cvar_GetStringValue = Cvar_GetStringValue;
    imports.Cvar_GetIntegerValue = Cvar_GetIntegerValue;
    imports.Cmd_AddCommand = Cmd_AddCommand;
    imports.Cmd_RemoveCommand = Cmd_RemoveCommand;
    imports.Cmd_Argc = Cmd_Argc;
    imports.Cmd_Argv = Cmd_Argv;

    imports.CM_ClusterPVS = CM_ClusterPVS;
    imports.CM_DebugSurfaceDraw = CM_DrawPatchDebug;
}

void AddFileServices(refImports_t& imports) {
    imports.FS_ReadFile = FS_ReadFile;
    imports.FS_ReadFileLength = FS_ReadFileLength;
    imports.FS_ListPathFiles = FS_ListPathFiles;
    imports.FS_WriteFile = FS_WriteFile;
    imports.FS_HomeFileExists = FS_HomeFileExists;

    imports.SaveJPGToBuffer = SaveJPGToBuffer;
    imports.SaveJPG = SaveJPG;
    imports.LoadJPG = LoadJPG;
    imports.CIN_PlayCinematic = CIN_PlayCinematic;
    // The wrapper takes just the handle and returns nothing, so the renderer gets no result from
    // running a cinematic.
    imports.CIN_RunCinematic = [](int handle) { CIN_RunCinematic(handle); };
    imports.CIN_UploadCinematic = CIN_UploadCinematic;
    imports.CL_WriteAVIVideoFrame = CL_WriteAVIVideoFrame;
}

void AddWindowServices(refImports_t& imports) {
    imports.CL_IsMinimized = GLW_IsMinimized;
    imports.CL_SetScaling = CL_SetScaling;
    imports.Sys_SetClipboardBitmap = Sys_SetClipboardBitmap;
    imports.Sys_IsLowPhysicalMemory = Sys_IsLowPhysicalMemory;

    imports.GLW_InitGamma = GLW_InitGamma;
    imports.GLW_SetGammaRamp = GLW_SetGammaRamp;
    imports.GLW_StartVulkan = GLW_StartVulkan;
    imports.GLW_ShutdownVulkan = GLW_ShutdownVulkan;
    imports.GLW_VkGetInstanceProcAddr = GLW_VkGetInstanceProcAddr;
    imports.GLW_CreateVulkanSurface = GLW_CreateVulkanSurface;
}

}  // namespace

int CL_ScaledMilliseconds() {
    // A float holds whole numbers exactly only up to 16777216, which is under five hours in
    // milliseconds, so the product is taken in double. At a timescale of 0.5, 10000 becomes 5000;
    // at 0 the result stays 0.
    return Math_FloatToInt(Sys_Milliseconds() * double{com.timescale->floatValue});
}

refImports_t CL_RendererImports() {
    // Starting from an empty structure makes a service that no group fills in a null pointer
    // instead of garbage. The three groups set different members, so their order does not matter.
    refImports_t imports = {};
    AddCoreServices(imports);
    AddFileServices(imports);
    AddWindowServices(imports);
    return imports;
}
