// A picture that shows whether the back end draws at all, the right way up, and with depth.
#pragma once

#include <gtest/gtest.h>

#include "renderer_fixture/test_renderer.h"
#include "renderer_fixture/test_walls.h"

#define EXPECT_COLOR(actual, expected, tolerance) \
    EXPECT_PRED3([](rgb_t a, rgb_t b, int most) { return Test_Distance(a, b) <= most; }, actual, expected, tolerance)

// Their channels are whole in 4 bits, and too dark to bloom.
constexpr rgb_t CARD_RED = {136, 0, 0};
constexpr rgb_t CARD_GREEN = {0, 136, 0};
constexpr rgb_t CARD_BLUE = {0, 0, 136};

// "paint" shows its vertexes' colour, and is opaque.
inline void AddPaint(TestRenderer& r) {
    r.AddShaders("paint { { map $whiteimage \n rgbGen exactVertex } }");
}

constexpr rgba_t Opaque(rgb_t color) {
    return {static_cast<uint8_t>(color.r), static_cast<uint8_t>(color.g), static_cast<uint8_t>(color.b), 255};
}

inline void AddPolygon(TestRenderer& r, const testWall_t& wall) {
    r->RE_AddPolyToScene(r->RE_RegisterShader(wall.shader.c_str()), 4, Test_WallPolygon(wall));
}

// Begins a level whose map is a green wall with a red one before its top left quarter.
inline void StartCard(TestRenderer& r, refShutdownCode_t code = SHUTDOWN_KEEP_ALL) {
    AddPaint(r);
    r.AddImage("blue", Opaque(CARD_BLUE));
    r.Start(code);
    r.LoadMap(Test_WallMap(
        {{"paint", 50, 0, 0, 0.5f, 0.5f, Opaque(CARD_RED)}, {.shader = "paint", .color = Opaque(CARD_GREEN)}}));
}

// The map, and a blue picture over the bottom right quarter.
inline testFrame_t DrawCard(TestRenderer& r) {
    return r.Draw([&] {
        const auto width = static_cast<float>(r.config.render_width);
        const auto height = static_cast<float>(r.config.render_height);
        r->R_RenderScene(r.Scene());
        r->RE_SetDrawColor(nullptr);
        r->RE_DrawStretchPic(width / 2, height / 2, width / 2, height / 2, 0, 0, 1, 1,
                             r->RE_RegisterShaderNoMip("blue"));
    });
}

inline void ExpectCard(const testFrame_t& frame, int tolerance = 0) {
    ASSERT_FALSE(frame.pixels.empty());
    const int right = frame.width - 1;
    const int bottom = frame.height - 1;
    EXPECT_COLOR(frame.At(0, 0), CARD_RED, tolerance);
    EXPECT_COLOR(frame.At(right / 2, bottom / 2), CARD_RED, tolerance);
    EXPECT_COLOR(frame.At(right, 0), CARD_GREEN, tolerance);
    EXPECT_COLOR(frame.At(0, bottom), CARD_GREEN, tolerance);
    EXPECT_COLOR(frame.At(right / 2 + 1, bottom / 2 + 1), CARD_BLUE, tolerance);
    EXPECT_COLOR(frame.At(right, bottom), CARD_BLUE, tolerance);
}
