/*
 * Builds a small painted map and lets tests draw it and relate its pixels to points in space.
 * Test_Rooms makes the brushes, Test_Enter compiles them into a map and loads it, and after that
 * Test_Look draws frames from a given eye. Test_RayThrough and Test_PixelAt use one projection in
 * opposite directions, so a change to either must be matched in the other.
 */
#include "scene/test_rooms.h"

#include "base/geometry.h"
#include "base/text.h"

namespace {

constexpr int ROUNDING = 3;
constexpr float HALF_SIDE = TEST_SIDE / 2.0f;

constexpr rgba_t PAINTS[] = {{200, 40, 40, 255},  {40, 200, 40, 255},  {40, 40, 200, 255},  {200, 200, 40, 255},
                             {200, 40, 200, 255}, {40, 120, 120, 255}, {120, 120, 120, 255}};
constexpr int SLOPE_PAINT = 6;

}  // namespace

sceneBrush_t Test_Painted(sceneBrush_t brush) {
    // The shader name is an index into PAINTS written as text, which Test_PaintOf parses back.
    // Sides past the sixth share the last paint, so side 8 becomes "6".
    for (int i = 0; i < std::ssize(brush.sides); ++i)
        brush.sides[i].shader.name = Str_Format("%i", std::min(i, SLOPE_PAINT));
    return brush;
}

rgb_t Test_PaintOf(const sceneShader_t& shader) {
    const rgba_t paint = PAINTS[Str_ToInt(shader.name)];
    return {paint.r, paint.g, paint.b};
}

mapScene_t Test_Rooms() {
    const std::vector<bounds_t> rooms = {TEST_ROOM,
                                         {{100, 200, 0}, {180, 500, 100}},
                                         {{100, 500, 0}, {700, 580, 100}},
                                         {{700, 300, 0}, {1000, 700, 160}}};

    mapScene_t scene = {.entities = {{"eye", vector3_t{0, 0, 100}}}};
    for (const bounds_t& wall : Scene_WallsAround(rooms, 16))
        scene.world.brushes.push_back(Test_Painted(Scene_Box(wall)));
    scene.world.brushes.push_back(Test_Painted(Scene_Box({{-150, 60, 0}, {-100, 120, 200}})));
    scene.world.brushes.push_back(Test_Painted(Scene_Ramp({{-180, -190, 0}, {-40, -110, 70}}, PLANETYPE_X)));
    scene.world.brushes.push_back(Test_Painted(Scene_Box({{800, 400, 40}, {860, 480, 90}})));
    return scene;
}

void Test_Enter(TestRenderer& r, const mapScene_t& scene, const sceneLook_t& look) {
    for (int i = 0; i < std::ssize(PAINTS); ++i) r.AddImage(Str_Format("%i", i), PAINTS[i]);

    // The writer's light is meant for the default shift, which the fixture turns off.
    Cvar_Set("r_mapOverBrightBits", "2");
    r.Start();
    r.LoadMap(MapWriter_Serialize(MapWriter_CompileDrawn(scene, look)));
}

sceneDef_t Test_SceneFrom(const TestRenderer& r, const testEye_t& eye) {
    sceneDef_t scene = r.Scene();
    scene.eyeOrigin = eye.origin;
    scene.eyeAxes = Angles_ToAxis(eye.angles);
    return scene;
}

testFrame_t Test_Look(TestRenderer& r, const testEye_t& eye, const std::function<void()>& fill) {
    return r.Draw([&] {
        fill();
        r->R_RenderScene(Test_SceneFrom(r, eye));
    });
}

vector3_t Test_RayThrough(const testEye_t& eye, float x, float y) {
    const axis_t axes = Angles_ToAxis(eye.angles);
    // The forward part is 1, so the result is not normalized. Adding a half moves to the pixel's
    // middle, and the frame's edges lie at 1 and -1, a view 90 degrees wide.
    return axes[0] + axes[1] * (1 - (x + 0.5f) / HALF_SIDE) + axes[2] * (1 - (y + 0.5f) / HALF_SIDE);
}

rgb_t Test_PixelAt(const testFrame_t& frame, const testEye_t& eye, vector3_t point) {
    // The point must be in front of the eye, as its offsets are divided by forward. A left /
    // forward of 0.5 lands a quarter of the way across the frame.
    const auto [forward, left, up] = Vec3_RotateByAxis(point - eye.origin, Angles_ToAxis(eye.angles));
    return frame.At(static_cast<int>((1 - left / forward) * HALF_SIDE),
                    static_cast<int>((1 - up / forward) * HALF_SIDE));
}

int Test_CountDifferences(const testFrame_t& a, const testFrame_t& b) {
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) count += Test_Distance(a.pixels[i], b.pixels.at(i)) > ROUNDING;
    return count;
}
