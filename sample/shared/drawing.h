// Flat drawing for the menus and the runner's display. The unit is 1/480 of the window's height, and x counts from
// the window's middle, so that nothing is stretched.
#pragma once

#include "abi/scene.h"
#include "abi/video_config.h"

constexpr float SCREEN_HEIGHT = 480;

constexpr vector4_t COLOR_TEXT = {0.92f, 0.94f, 0.97f, 1};
constexpr vector4_t COLOR_DIM = {0.56f, 0.62f, 0.72f, 1};
constexpr vector4_t COLOR_ACCENT = {1, 0.72f, 0.2f, 1};

struct area_t {
    float x, y, width, height;
};

// Each module defines these three with its own system calls. Areas are in pixels and in texture coordinates.
refHandle_t Draw_RegisterShader(const char* name);
void Draw_SetColor(const vector4_t* color);
void Draw_Picture(const area_t& place, const area_t& part, refHandle_t shader);

void Draw_Init(const video_config_t& video);

// From the middle to either side.
float Draw_HalfWidth();

void Draw_Box(const area_t& area, const vector4_t& color);
void Draw_Backdrop(const vector4_t& color);

// One line, centred on x.
void Draw_Text(float x, float top, float height, const char* text, const vector4_t& color);

// One line from `left` rightwards, cut to at most `columns` characters.
void Draw_TextFrom(float left, float top, float height, const char* text, int columns, const vector4_t& color);

// Centred lines of at most `columns` characters.
void Draw_Paragraph(float top, float height, int columns, const char* text, const vector4_t& color);
