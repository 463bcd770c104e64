// A small map of flat-coloured boxes, and the means to look at it from anywhere.
#pragma once

#include <functional>
#include <vector>

#include "map_writer/look.h"
#include "renderer_fixture/test_renderer.h"

struct testEye_t {
    vector3_t origin;
    vector3_t angles = {};
};

// Two rooms round a corner from each other, with some furniture. The first is this one.
constexpr bounds_t TEST_ROOM = {{-200, -200, 0}, {200, 200, 200}};
mapScene_t Test_Rooms();

// Each side's shader tells which way it faces; these are their colours.
sceneBrush_t Test_Painted(sceneBrush_t brush);
rgb_t Test_PaintOf(const sceneShader_t& shader);

// Adds the paints' images, starts the renderer and loads the map.
void Test_Enter(TestRenderer& r, const mapScene_t& scene, const sceneLook_t& look = {});

sceneDef_t Test_SceneFrom(const TestRenderer& r, const testEye_t& eye);
testFrame_t Test_Look(
    TestRenderer& r, const testEye_t& eye, const std::function<void()>& fill = [] {});

// Where the ray through the middle of a pixel goes, and the pixel that shows a point.
vector3_t Test_RayThrough(const testEye_t& eye, float x, float y);
rgb_t Test_PixelAt(const testFrame_t& frame, const testEye_t& eye, vector3_t point);

// How many pixels differ by more than rounding.
int Test_CountDifferences(const testFrame_t& a, const testFrame_t& b);
