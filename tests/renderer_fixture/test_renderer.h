// The renderer, through its function table, in a real window on the software device. Programs that start it need
// nemra_test's DISPLAY. Natively the validation layer watches, and whatever it reports fails the test.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "renderer/renderer.h"
#include "support/test_core.h"

// The window's width and height, unless r_customwidth and r_customheight say otherwise.
constexpr int TEST_SIDE = 160;

struct rgb_t {
    int r, g, b;

    bool operator==(const rgb_t&) const = default;
};
std::ostream& operator<<(std::ostream& stream, rgb_t color);

// Where nothing was drawn: r_clear is on.
constexpr rgb_t TEST_BACKGROUND = {255, 0, 128};

// The largest difference in a channel.
int Test_Distance(rgb_t a, rgb_t b);

// Rows from the top. Empty when the frame was not drawn.
struct testFrame_t {
    int width = 0;
    int height = 0;
    std::vector<rgb_t> pixels;

    rgb_t At(int x, int y) const { return pixels.at(y * width + x); }
    rgb_t Center() const { return At(width / 2, height / 2); }
};

// The largest difference in any pixel; 256 for frames of two sizes.
int Test_Distance(const testFrame_t& a, const testFrame_t& b);

// The engine's own services, and harmless ones in place of the client's and the collision model's. The clock stands
// still at `test_clock`.
refImports_t Test_RendererImports();
inline int test_clock;

class TestRenderer {
public:
    // `settings` are "+set" lines. Nothing is started yet, so that scripts can be added and `imports` changed.
    explicit TestRenderer(std::string_view settings = {});
    ~TestRenderer();

    TestCore core;
    refImports_t imports = Test_RendererImports();
    video_config_t config{};

    // Begins a level, after shutting the last one down with `code` and clearing the hunk.
    void Start(refShutdownCode_t code = SHUTDOWN_KEEP_ALL);

    // The same with neither window nor device, which is quick and needs no display. All works but drawing.
    void StartWithoutDevice();

    const refExports_t* operator->() const { return exports_; }

    // One frame, with whatever `draw` puts into it. The second reads it back as a video frame. NEMRA_TEST_FRAMES names
    // a folder that gets each of those as a PPM file.
    void Show(const std::function<void()>& draw);
    testFrame_t Draw(const std::function<void()>& draw);

    // A scene over the whole picture, seen from the origin along +x, 90 degrees wide and high. It has the world if
    // one was loaded here.
    sceneDef_t Scene() const;
    void LoadMap(std::span<const uint8_t> file);

    // A frame of that scene, with whatever `fill` adds to it.
    testFrame_t DrawScene(const std::function<void()>& fill = [] {});

    // TGA files; the name has no extension. Texels are numbered from the top left.
    void AddImage(const std::string& name, int width, int height,
                  const std::function<rgba_t(int x, int y)>& texel) const;
    void AddImage(const std::string& name, rgba_t color) const;

    // A shader script, which counts from the next start on.
    void AddShaders(std::string_view text);

private:
    const refExports_t* exports_ = nullptr;
    bool hasWorld_ = false;
    int scripts_ = 0;
};
