// The two ends of a frame, and the pictures drawn between them. See refExports_t.
#pragma once

#include <cstdint>
#include <span>

#include "abi/scene.h"

void RE_BeginFrame(stereoEye_t eye);
void RE_EndFrame(int* frontEndMsec, int* backEndMsec);
void RE_DropFrameCommands();
void RE_ApplyBloomNow();
bool RE_CanRenderMinimized();

void RE_SetDrawColor(const vector4_t* color);
void RE_DrawStretchPic(float x, float y, float width, float height, float s1, float t1, float s2, float t2,
                       refHandle_t shader);
void RE_StretchRaw(int x, int y, int width, int height, int columns, int rows, std::span<const uint8_t> pixels,
                   int cinematic, bool dirty);
void RE_UploadCinematic(int columns, int rows, std::span<const uint8_t> pixels, int cinematic, bool dirty);

// Whether the frame is cleared to black in place of drawing the sky.
bool R_UsesFastSky();
