// Screenshots and video frames. They are asked for during a frame, and made from it when it has been drawn; a level
// shot is made at once of the frame last shown, where that can still be read.
#pragma once

#include <cstdint>
#include <span>

// The commands `screenshot`, `screenshotJPEG` and `screenshotBMP`.
void R_Screenshot_f();

// See refExports_t. Buffers that are too small are refused.
void RE_CaptureVideoFrame(int width, int height, std::span<uint8_t> captureBuffer, std::span<uint8_t> encodeBuffer,
                          bool motionJpeg);

bool R_CaptureIsRequested();

// Serves and forgets the requests.
void R_WriteCaptures();

void R_CancelCaptures();

// Forgets what needs the level or buffers lent for a frame; screenshots wait for the next frame drawn.
void R_CancelLevelCaptures();

// A video frame's buffers are lent for one frame only.
void R_CancelVideoCapture();
