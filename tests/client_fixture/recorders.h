// A renderer and a sound system that are linked in place of the real ones, and keep a log.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "abi/scene.h"
#include "sound/sound.h"

// The calls since the last time, one to a line, with their arguments.
std::string Test_TakeCalls();

// The small characters of the last frame, row by row and without trailing blanks. The window is as large as
// r_customWidth and r_customHeight were when it opened.
std::vector<std::string> Test_ScreenText();

// The pixels of the last raw picture, and the raw sound since the last call.
std::vector<uint8_t> Test_RawPicture();
std::vector<uint8_t> Test_TakeRawSamples();

// What RE_GetViewFrustum answers, and the polygons added to scenes since the last call.
void Test_SetViewFrustum(const std::array<plane_t, 5>& planes);
std::vector<std::vector<polyVertex_t>> Test_TakePolygons();

// What S_Front_Output answers; none at first.
void Test_SetSoundOutput(std::optional<soundOutput_t> output);
