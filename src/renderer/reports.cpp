/*
 * Prints the renderer's state on the console through `ri`. It gathers no figures itself: they come
 * from `video`, `vk_caps`, the cvars and the counters of the front and back ends.
 * R_PrintDeviceReport and R_PrintGammaSummary run at start-up and again for R_GfxInfo_f, while
 * R_PrintSpeeds prints what its cvar selects.
 */
#include "renderer/reports.h"

#include <string_view>

#include "base/scalar.h"
#include "base/text.h"
#include "renderer/backend/backend.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/scene/front_end.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"
#include "renderer/world/world.h"

namespace {

// Counts from 1, so r_speeds 0 matches no case and prints nothing.
enum speedsLine_t { SPEEDS_TOTALS = 1, SPEEDS_CULLING, SPEEDS_CLUSTER, SPEEDS_LIGHTS, SPEEDS_FAR_PLANE, SPEEDS_FLARES };

constexpr int DEFAULT_TEXTURE_BITS = 32;
constexpr int KILOBYTE = 1024;

// The list may be longer than one message.
void PrintExtensions() {
    ri.Printf(PRINTLEVEL_DEVELOPER, "VK_EXTENSIONS: ");
    const std::string_view text = video.config.extensions_text;
    // Leaves room for the terminator. If the limit were 1024, a list of 2500 characters would go
    // out as 1023, 1023 and 454. An empty list prints just the label.
    for (size_t start = 0; start < text.size(); start += MAX_STRING_CHARS - 1)
        ri.Printf(PRINTLEVEL_DEVELOPER, "%s", std::string{text.substr(start, MAX_STRING_CHARS - 1)}.c_str());
}

void PrintFormats() {
    const auto print = [](const char* role, VkFormat format) {
        ri.Printf(PRINTLEVEL_ALL, " %s: %s\n", role, vk_format_name(format));
    };
    const bool colorDiffers = vk_caps.offscreen_format != vk_caps.present_format;

    print("presentation", vk_caps.present_format);
    if (colorDiffers) print("color", vk_caps.offscreen_format);
    // Without a color line, the offscreen format is the presentation one, and capture is printed
    // if it departs from that. Once color differs, capture is printed even when it equals the
    // presentation format.
    if (colorDiffers || vk_caps.readback_format != vk_caps.present_format) print("capture", vk_caps.readback_format);
    print("depth", vk_caps.depth_stencil_format);
}

void PrintMode() {
    const video_config_t& config = video.config;
    // r_modeFullscreen counts in fullscreen and when it is not empty; otherwise r_mode is printed.
    const bool hasOwnMode = config.is_fullscreen && *ri.Cvar_GetStringValue("r_modeFullscreen") != '\0';
    const int mode = ri.Cvar_GetIntegerValue(hasOwnMode ? "r_modeFullscreen" : "r_mode");

    // True under supersampling, for one: a 1920 x 1080 window is then rendered at 3840 x 2160.
    if (config.render_width != video.reportedWidth || config.render_height != video.reportedHeight)
        ri.Printf(PRINTLEVEL_ALL, "RENDER: %d x %d, ", config.render_width, config.render_height);
    ri.Printf(PRINTLEVEL_ALL, "MODE: %d, %d x %d %s hz:%s\n", mode, video.reportedWidth, video.reportedHeight,
              config.is_fullscreen ? "fullscreen" : "windowed",
              config.display_hz ? Str_FormatTemp("%d", config.display_hz) : "N/A");
}

void PrintTotals() {
    constexpr double MILLION = 1e6;
    const backEndCounters_t& back = backEnd.counters;
    // The pixels rendered, supersampling included; the cast keeps the product out of int. At 1280
    // x 720 this is 921600, so an overdraw of 1843200 prints as 2.00 dc.
    const double pixels = static_cast<double>(video.config.render_width) * video.config.render_height;
    ri.Printf(PRINTLEVEL_ALL, "%i/%i shaders/surfs %i leafs %i verts %i/%i tris %.2f mtex %.2f dc\n", back.batches,
              back.surfaces, frontEnd.counters.leafs, back.vertexes, back.indexes / 3, back.drawnIndexes / 3,
              static_cast<double>(back.texels) / MILLION, back.overdraw / pixels);
}

void PrintCulling(const char* what, const cullCounters_t& counters) {
    // Binds by position, so it depends on the order of the members in cullCounters_t.
    const auto& [sphere, box] = counters;
    ri.Printf(PRINTLEVEL_ALL, "(%s) %i sin %i sclip  %i sout %i bin %i bclip %i bout\n", what, sphere[CULLED_INSIDE],
              sphere[CULLED_CROSSING], sphere[CULLED_OUTSIDE], box[CULLED_INSIDE], box[CULLED_CROSSING],
              box[CULLED_OUTSIDE]);
}

}  // namespace

// OpenWindow calls this last, when the device is up and ChooseRenderSize has set the sizes that
// PrintMode compares.
void R_PrintDeviceReport() {
    const video_config_t& config = video.config;
    ri.Printf(PRINTLEVEL_ALL, "\nVK_VENDOR: %s\n", config.vendor_text);
    ri.Printf(PRINTLEVEL_ALL, "VK_RENDERER: %s\n", config.renderer_text);
    ri.Printf(PRINTLEVEL_ALL, "VK_VERSION: %s\n", config.version_text);
    PrintExtensions();
    ri.Printf(PRINTLEVEL_ALL, "\nVK_MAX_TEXTURE_SIZE: %d\n", config.max_texture_size);
    ri.Printf(PRINTLEVEL_ALL, "VK_MAX_TEXTURE_UNITS: %d\n", config.texture_units);
    ri.Printf(PRINTLEVEL_ALL, "\nPIXELFORMAT: color(%d-bits) Z(%d-bit) stencil(%d-bits)\n", config.color_bits,
              config.depth_bits, config.stencil_bits);
    PrintFormats();
    PrintMode();
}

void R_PrintGammaSummary() {
    ri.Printf(PRINTLEVEL_ALL, "GAMMA: %s w/ %d overbright bits\n",
              video.config.supports_hardware_gamma ? "hardware" : "software", colorState.overbrightShift);
    ri.Printf(PRINTLEVEL_ALL, "texturemode: %s\n", r_textureMode->text);
    ri.Printf(PRINTLEVEL_ALL, "texture bits: %d\n",
              r_texturebits->intValue ? r_texturebits->intValue : DEFAULT_TEXTURE_BITS);
    ri.Printf(PRINTLEVEL_ALL, "picmip: %d%s\n", r_picmip->intValue, r_nomip->intValue ? ", worldspawn only" : "");
    if (r_vertexLight->intValue) ri.Printf(PRINTLEVEL_ALL, "HACK: using vertex lightmap approximation\n");
}

// Reads the counters but does not reset them for the next frame.
void R_PrintSpeeds() {
    const frontEndCounters_t& front = frontEnd.counters;
    const backEndCounters_t& back = backEnd.counters;

    switch (r_speeds->intValue) {
    case SPEEDS_TOTALS: PrintTotals(); break;
    case SPEEDS_CULLING:
        PrintCulling("patch", front.patches);
        PrintCulling("md3", front.models);
        break;
    case SPEEDS_CLUSTER:
        ri.Printf(PRINTLEVEL_ALL, "viewcluster: %i\n", renderer.world ? renderer.world->markedFor.cluster : NO_CLUSTER);
        break;
    case SPEEDS_LIGHTS:
        // A frame in which no surface was lit prints no line, even if some were culled from
        // lights.
        if (front.litSurfaces == 0) break;
        ri.Printf(PRINTLEVEL_ALL, "dlight srf:%i  culled:%i  verts:%i  tris:%i\n", front.litSurfaces,
                  front.lightCulledSurfaces, back.litVertexes, back.litIndexes / 3);
        break;
    case SPEEDS_FAR_PLANE: ri.Printf(PRINTLEVEL_ALL, "zFar: %.0f\n", frontEnd.view.zFar); break;
    case SPEEDS_FLARES:
        ri.Printf(PRINTLEVEL_ALL, "flare adds:%i tests:%i renders:%i\n", back.flareAdds, back.flareTests,
                  back.flareRenders);
        break;
    }
}

void R_GfxInfo_f() {
    R_PrintDeviceReport();
    R_PrintGammaSummary();
}

void R_VkInfo_f() {
    // Taken once, so all the lines come from the same snapshot.
    const vk_statistics_t statistics = vk_get_statistics();
    // Rounds up to whole kilobytes: a peak of 1500 bytes becomes 2048 and prints as 2Kb.
    ri.Printf(PRINTLEVEL_ALL, "max_vertex_usage: %iKb\n",
              static_cast<int>(Math_RoundUp(statistics.peak_stream_use, KILOBYTE) / KILOBYTE));
    ri.Printf(PRINTLEVEL_ALL, "max_push_size: %ib\n", statistics.peak_push_bytes);
    ri.Printf(PRINTLEVEL_ALL, "pipeline handles: %i\n", statistics.pipe_objects_made);
    ri.Printf(PRINTLEVEL_ALL, "pipeline descriptors: %i, base: %i\n", statistics.pipe_count,
              statistics.pipe_world_start);
    ri.Printf(PRINTLEVEL_ALL, "image chunks: %i\n", statistics.chunk_count);
}
