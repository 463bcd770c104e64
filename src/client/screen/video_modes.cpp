// The numbered video modes, and the variables that choose one.
#include <iterator>

#include "base/print.h"
#include "base/text.h"
#include "client/client.h"
#include "client/screen/draw.h"
#include "client/screen/video.h"
#include "client/variables.h"

namespace {

struct videoMode_t {
    int width;
    int height;
    // Printed straight after the height, so a remark brings its own leading space.
    const char* remark = "";
};

// The position in this table is the mode number that r_mode stores in the configuration. Inserting
// or reordering entries would change what a stored number means, so a new mode belongs at the end.
constexpr videoMode_t VIDEO_MODES[] = {
    {320, 240},
    {400, 300},
    {512, 384},
    {640, 480},
    {800, 600},
    {960, 720},
    {1024, 768},
    {1152, 864},
    {1280, 1024, " (5:4)"},
    {1600, 1200},
    {2048, 1536},
    {856, 480, " (wide)"},
    {1280, 960},
    {1280, 720},
    {1280, 800, " (16:10)"},
    {1366, 768},
    {1440, 900, " (16:10)"},
    {1600, 900},
    {1680, 1050, " (16:10)"},
    {1920, 1080},
    {1920, 1200, " (16:10)"},
    {2560, 1080, " (21:9)"},
    {3440, 1440, " (21:9)"},
    {3840, 2160},
    {4096, 2160, " (4K)"},
};

constexpr int MODE_DESKTOP = -2;
constexpr int MODE_CUSTOM = -1;
constexpr int MODE_COUNT = std::size(VIDEO_MODES);

constexpr uint32_t SAVED_AND_LATCHED = CVAR_ARCHIVE | CVAR_LATCHED;

// Adds the aspect ratio of the picture to a size. 1600 x 1024 with square pixels gives 1.5625; a
// pixel aspect of 1.25 makes it 1600 / 1280 = 1.25.
displayMode_t ModeOf(int width, int height, float pixelAspect = 1) {
    return {width, height, static_cast<float>(width) / (static_cast<float>(height) * pixelAspect)};
}

void CreateModeVariables() {
    // The upper limit follows the table: with 25 entries, r_mode accepts -2 to 24.
    Cvar_SetDescription(
        Cvar_GetInteger("r_mode", "-2", SAVED_AND_LATCHED, "-2", std::to_string(MODE_COUNT - 1).c_str()),
        "Set video mode:\n -2 - use current desktop resolution\n"
        " -1 - use \\r_customWidth and \\r_customHeight\n  0..N - enter \\modelist for details");
    Cvar_SetDescription(Cvar_Get("r_modeFullscreen", "-2", SAVED_AND_LATCHED),
                        "Dedicated fullscreen mode, set to \"\" to use \\r_mode in all cases");
    Cvar_Get("r_fullscreen", "1", SAVED_AND_LATCHED);
    Cvar_Get("r_customPixelAspect", "1", SAVED_AND_LATCHED | CVAR_ARCHIVE_IF_CHANGED);
    Cvar_SetDescription(Cvar_GetInteger("r_customWidth", "1600", SAVED_AND_LATCHED, "4", nullptr),
                        "Custom width to use with \\r_mode -1");
    // The lower limit of 4 also keeps a custom height of zero out of the division in ModeOf.
    Cvar_SetDescription(Cvar_GetInteger("r_customHeight", "1024", SAVED_AND_LATCHED, "4", nullptr),
                        "Custom height to use with \\r_mode -1");
    Cvar_SetDescription(Cvar_GetInteger("r_displayRefresh", "0", CVAR_LATCHED, "0", "360"),
                        "Override monitor refresh rate in fullscreen mode:\n"
                        "  0 - use current monitor refresh rate\n >0 - use custom refresh rate");
}

}  // namespace

// CL_InitRenderer calls this before it fetches the renderer's table, so the variables exist by the
// time the renderer is set up.
void CL_CreateVideoVariables() {
    CreateModeVariables();

    Cvar_Get("vid_xpos", "3", CVAR_ARCHIVE);
    Cvar_Get("vid_ypos", "22", CVAR_ARCHIVE);
    Cvar_Get("r_swapInterval", "0", CVAR_ARCHIVE_CHANGED);
    Cvar_GetInteger("r_noborder", "0", CVAR_ARCHIVE_CHANGED | CVAR_LATCHED, "0", "1");
    Cvar_GetInteger("r_colorbits", "0", CVAR_ARCHIVE_CHANGED | CVAR_LATCHED, "0", "32");
    Cvar_GetInteger("r_stencilbits", "8", CVAR_ARCHIVE_CHANGED | CVAR_LATCHED, "0", "8");
    Cvar_GetInteger("r_depthbits", "0", CVAR_ARCHIVE_CHANGED | CVAR_LATCHED, "0", "32");

    // Menus and stored configurations know these, though Vulkan has no use for them.
    Cvar_Get("r_allowSoftwareGL", "0", CVAR_LATCHED);
    Cvar_Get("r_glDriver", "opengl32", CVAR_ARCHIVE_CHANGED | CVAR_LATCHED);
    Cvar_Get("r_drawBuffer", "GL_BACK", CVAR_CHEAT);
}

// Turns a mode number into a size and an aspect ratio, or returns nothing if the number is out of
// range. The custom pixel aspect applies to the custom and desktop modes; the entries of the table
// count as having square pixels.
std::optional<displayMode_t> CL_GetModeInfo(int mode, const char* fullscreenMode, int desktopWidth, int desktopHeight,
                                            bool fullscreen) {
    // In fullscreen, a text that is not empty replaces the mode: "19" gives 1920 x 1080 whatever
    // `mode` was. An empty one leaves it alone.
    if (fullscreen && *fullscreenMode != '\0') mode = Str_ToInt(fullscreenMode);
    // This has to follow the replacement above, since the number that comes out of it may index
    // the table. Both -3 and 25 are turned down.
    if (mode < MODE_DESKTOP || mode >= MODE_COUNT) return std::nullopt;

    const float pixelAspect = Cvar_GetFloatValue("r_customPixelAspect");
    if (mode == MODE_CUSTOM)
        return ModeOf(Cvar_GetIntegerValue("r_customWidth"), Cvar_GetIntegerValue("r_customHeight"), pixelAspect);
    if (mode != MODE_DESKTOP) return ModeOf(VIDEO_MODES[mode].width, VIDEO_MODES[mode].height);
    // A desktop size of zero would give a useless ratio or a division by zero, so 640 x 480 stands
    // in for it.
    if (desktopWidth == 0 || desktopHeight == 0) return ModeOf(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    return ModeOf(desktopWidth, desktopHeight, pixelAspect);
}

void CL_ListVideoModes_f() {
    Com_Printf("\n");
    // The numbers count from 0 in table order, and so are the ones that r_mode takes.
    for (int number = 0; const videoMode_t& mode : VIDEO_MODES)
        Com_Printf("Mode %2i: %ix%i%s\n", number++, mode.width, mode.height, mode.remark);
    Com_Printf("\n");
}
