/*
 * Runs the renderer against real engine services and a few stubs, and reads its frames back as
 * pixels. The renderer announces its picture size through CL_SetScaling, Draw() sizes its buffers
 * from that and asks for a video frame, and TakeVideoFrame() turns the bytes into a testFrame_t,
 * which Draw() returns. Start() or StartWithoutDevice() has to come before anything that goes
 * through the function table. The capture, the clock, the hooks and the Vulkan spy are shared by
 * the whole process, so two live TestRenderers would overwrite each other's state.
 */
#include "renderer_fixture/test_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "base/bytes.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/state.h"
#include "filesystem/listing.h"
#include "platform/hooks.h"
#include "platform/system.h"
#include "renderer_fixture/vulkan_spy.h"

namespace {

constexpr int RGB_BYTES = 3;
constexpr int ROW_ALIGNMENT = 4;

struct {
    int width, height;  // as the renderer last announced them
    testFrame_t frame;
} capture;

__attribute__((format(NEMRA_PRINTF, 2, 3))) void Print(printLevel_t level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = Str_FormatList(format, arguments);
    va_end(arguments);
    // The finished text goes through "%s", so that a percent sign in it is not read as a format
    // again.
    if (level != PRINTLEVEL_DEVELOPER || Cvar_IsOn(com.developer)) Com_Printf("%s", text.c_str());
}

// Bytes from one row to the next, padding included: 160 pixels take 480 bytes and need none, 50
// pixels take 150 and are padded to 152.
size_t CaptureStride() {
    return Math_RoundUp(capture.width * RGB_BYTES, ROW_ALIGNMENT);
}

// Blue first, rows from the bottom.
void TakeVideoFrame(std::span<const uint8_t> bytes) {
    // This also empties the pixel list, so a second capture replaces the first and does not append
    // to it.
    capture.frame = {capture.width, capture.height};
    // The last row in memory is the top of the picture, and testFrame_t wants the top row first.
    for (int y = capture.height - 1; y >= 0; --y) {
        for (int x = 0; x < capture.width; ++x) {
            const std::span pixel = bytes.subspan(y * CaptureStride() + x * RGB_BYTES, RGB_BYTES);
            capture.frame.pixels.push_back({pixel[2], pixel[1], pixel[0]});
        }
    }
}

void SaveForViewing(const testFrame_t& frame) {
    // The folder is looked up once, and the counter runs on through the tests of a process, so a
    // test that draws several frames gets a new file name for each.
    static const char* const folder = std::getenv("NEMRA_TEST_FRAMES");
    static int count;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!folder || !test) return;

    std::vector<uint8_t> file;
    // The header of a binary PPM ends with a single line break; the bytes after it are red, green
    // and blue, with no padding between rows.
    Bytes_Append(file, Bytes_OfText(Str_Format("P6 %i %i 255\n", frame.width, frame.height)));
    for (const rgb_t& pixel : frame.pixels) {
        for (const int channel : {pixel.r, pixel.g, pixel.b}) file.push_back(static_cast<uint8_t>(channel));
    }
    Test_WriteFile(std::filesystem::path{folder} / Str_Format("%s-%03i.ppm", test->name(), count++), file);
}

// Ignores which mode is asked for. Each side falls back on its own: a width of 0 and a height of
// 100 give 160 by 100.
std::optional<displayMode_t> CustomMode(int, const char*, int, int, bool) {
    const int width = Cvar_GetIntegerValue("r_customwidth");
    const int height = Cvar_GetIntegerValue("r_customheight");
    return displayMode_t{width ? width : TEST_SIDE, height ? height : TEST_SIDE, 1};
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, rgb_t color) {
    return stream << '(' << color.r << ", " << color.g << ", " << color.b << ')';
}

// The channels are not summed: (10, 20, 30) and (15, 18, 30) differ by 5, 2 and 0, which makes 5.
int Test_Distance(rgb_t a, rgb_t b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

int Test_Distance(const testFrame_t& a, const testFrame_t& b) {
    // One more than two 8-bit channels can differ, so no tolerance lets it pass. Equal sizes also
    // keep the index below inside both lists. Two frames that were not drawn are both 0 by 0 and
    // have distance 0.
    if (a.width != b.width || a.height != b.height) return UINT8_MAX + 1;

    int distance = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) distance = std::max(distance, Test_Distance(a.pixels[i], b.pixels[i]));
    return distance;
}

// Each call returns a table of its own, so a test can change an entry without touching another's.
// The clock and the minimized state are read at each call, so a change to those globals shows at
// once.
refImports_t Test_RendererImports() {
    return {
        .Printf = Print,
        .Milliseconds = [] { return test_clock; },
        .Microseconds = Com_Microseconds,
        .Com_LocalTime = Com_LocalTime,
        .Hunk_Alloc = Hunk_Alloc,
        .Hunk_TempBlock = [](size_t size) { return TempBlock{size}; },
        .Cvar_Get = Cvar_Get,
        .Cvar_SetValidation = Cvar_SetValidation,
        .Cvar_SetDescription = Cvar_SetDescription,
        .Cvar_GetStringValue = Cvar_GetStringValue,
        .Cvar_GetIntegerValue = Cvar_GetIntegerValue,
        .Cmd_AddCommand = Cmd_AddCommand,
        .Cmd_RemoveCommand = Cmd_RemoveCommand,
        .Cmd_Argc = Cmd_Argc,
        .Cmd_Argv = Cmd_Argv,
        .CM_ClusterPVS = [](int) { return std::span<const uint8_t>{}; },
        .CM_DebugSurfaceDraw = [](debugPolygonFunc_t) {},
        .FS_ReadFile = FS_ReadFile,
        .FS_ReadFileLength = FS_ReadFileLength,
        .FS_ListPathFiles = FS_ListPathFiles,
        .FS_WriteFile = FS_WriteFile,
        .FS_HomeFileExists = FS_HomeFileExists,
        .CIN_PlayCinematic = [](const char*, int, int, int, int, int) { return -1; },
        .CIN_RunCinematic = [](int) {},
        .CIN_UploadCinematic = [](int) {},
        .CL_WriteAVIVideoFrame = TakeVideoFrame,
        .SaveJPGToBuffer = [](std::span<uint8_t>, int, int, int, std::span<const uint8_t>, int) { return size_t{0}; },
        .SaveJPG = [](const char*, int, int, int, std::span<const uint8_t>, int) { return false; },
        .LoadJPG = [](const char*) { return picture_t{}; },
        .CL_IsMinimized = [] { return test_vulkan.minimized; },
        .CL_SetScaling =
            [](float, int width, int height) {
                // Sets the size that CaptureStride(), Draw() and TakeVideoFrame() rely on, and
                // drops the frame captured at the old size.
                capture = {width, height};
            },
        .Sys_SetClipboardBitmap = [](std::span<const uint8_t>) {},
        .Sys_IsLowPhysicalMemory = [] { return false; },
        .GLW_InitGamma = [](video_config_t&) { return false; },
        .GLW_SetGammaRamp = [](gammaTable_t, gammaTable_t, gammaTable_t) {},
        .GLW_StartVulkan = GLW_StartVulkan,
        .GLW_ShutdownVulkan = GLW_ShutdownVulkan,
        .GLW_VkGetInstanceProcAddr = Test_VkGetInstanceProcAddr,
        .GLW_CreateVulkanSurface = GLW_CreateVulkanSurface,
    };
}

TestRenderer::TestRenderer(std::string_view settings)
    : core{std::string{
          "+set r_clear 1 +set r_picmip 0 +set r_overBrightBits 0 +set r_mapOverBrightBits 0 +set r_noborder 1 "
          "+set in_mouse 0 "}
               .append(settings)} {
    // The globals may still hold what an earlier test left in them. `imports` is already built by
    // now, but it holds functions that read these globals later, so it sees the new values.
    test_clock = 0;
    test_vulkan = {};
    sys_hooks = {.modeInfo = CustomMode};
}

// Runs before the members go, so the renderer shuts down while `core` and the services behind
// `imports` still exist.
TestRenderer::~TestRenderer() {
    if (exports_) exports_->RE_Shutdown(SHUTDOWN_DESTROY_WINDOW);
}

void TestRenderer::Start(refShutdownCode_t code) {
    if (exports_) {
        exports_->RE_Shutdown(code);
        // The renderer allocates from the hunk, so it has to let go of its data before that memory
        // is cleared.
        Hunk_Clear();
    }
    // The world went with the last level; until LoadMap() runs again, Scene() asks for a picture
    // without one.
    hasWorld_ = false;
    // The table is handed over at each start, so changes to `imports` count from here on.
    exports_ = R_InitRefApi(REF_API_VERSION, imports);
    exports_->RE_BeginLevelLoad(config);
}

void TestRenderer::Show(const std::function<void()>& draw) {
    exports_->RE_BeginFrame(STEREO_CENTER);
    draw();
    exports_->RE_EndFrame(nullptr, nullptr);
}

// Needs a started renderer, since the picture size comes from it. At 160 by 160 each buffer has
// 480 * 160 = 76800 bytes.
testFrame_t TestRenderer::Draw(const std::function<void()>& draw) {
    std::vector<uint8_t> pixels(CaptureStride() * capture.height);
    std::vector<uint8_t> encoded(pixels.size());
    // If the renderer skips the frame, the caller gets an empty one and not the picture from the
    // last call.
    capture.frame = {};
    Show([&] {
        draw();
        // Asked for after `draw` but before the frame ends, so that the capture holds what `draw`
        // added.
        exports_->RE_CaptureVideoFrame(capture.width, capture.height, pixels, encoded, false);
    });
    SaveForViewing(capture.frame);
    return capture.frame;
}

// Takes the clock as it is now, so a test that moves `test_clock` needs a new scene.
sceneDef_t TestRenderer::Scene() const {
    return {.width = config.render_width,
            .height = config.render_height,
            .fovX = 90,
            .fovY = 90,
            .eyeAxes = AXIS_IDENTITY,
            .timeMs = test_clock,
            .flags = hasWorld_ ? 0u : RDFLAG_NO_WORLD_MODEL};
}

void TestRenderer::LoadMap(std::span<const uint8_t> file) {
    core.AddFile("maps/test.bsp", file);
    exports_->RE_LoadWorldMap("maps/test.bsp");
    hasWorld_ = true;
}

testFrame_t TestRenderer::DrawScene(const std::function<void()>& fill) {
    return Draw([&] {
        exports_->RE_BeginScene();
        fill();
        exports_->R_RenderScene(Scene());
    });
}

void TestRenderer::AddImage(const std::string& name, int width, int height,
                            const std::function<rgba_t(int x, int y)>& texel) const {
    std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // true colour, not compressed
    Bytes_AppendRecord(file, static_cast<uint16_t>(width));
    Bytes_AppendRecord(file, static_cast<uint16_t>(height));
    // 32 bits for each texel, then a descriptor with 8 alpha bits and the origin at the bottom
    // left, which is why the rows below are written from the last to the first.
    file.insert(file.end(), {32, 8});

    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const rgba_t color = texel(x, y);
            // TGA stores blue before red, so the two change places in the record.
            Bytes_AppendRecord(file, rgba_t{color.b, color.g, color.r, color.a});
        }
    }
    core.AddFile(name + ".tga", file);
}

void TestRenderer::AddImage(const std::string& name, rgba_t color) const {
    AddImage(name, 4, 4, [color](int, int) { return color; });
}

// The number gives each script a file of its own. It is not reset by a start, so a later script
// does not replace an earlier one.
void TestRenderer::AddShaders(std::string_view text) {
    core.AddFile(Str_Format("scripts/test%i.shader", scripts_++), text);
}
