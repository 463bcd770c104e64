// Recording a demo's playback as video: the renderer's pictures and the mixer's sound, interleaved in an AVI file of
// raw or motion-JPEG frames, or piped into ffmpeg, which makes any container of it. Files that would pass 4 GiB go on
// in another file.
#pragma once

#include <cstdint>
#include <span>

// `name` is in the home path's game directory. False, with the reason printed, when no capture could start; a
// capture that runs already is closed first. A pipe's encoder writes `name`, and its messages into `name`-log.txt.
bool CL_OpenAVIForWriting(const char* name, bool pipe);

// The same, but false while a capture runs.
bool CL_OpenAVIIfClosed(const char* name, bool pipe);

// One encoded picture, and sound in the mixer's format. Both do nothing while no capture runs. A failed write is a
// drop error, after the capture has been closed.
void CL_WriteAVIVideoFrame(std::span<const uint8_t> frame);
void CL_WriteAVIAudioFrame(std::span<const uint8_t> samples);

// Asks the renderer for the picture of the frame that is being drawn.
void CL_TakeVideoFrame();

// Writes what is left and finishes the file. False when no capture ran.
bool CL_CloseAVI();

bool CL_VideoRecording();

// False while a capture runs on a renderer that cannot draw into a window that is not shown.
bool CL_CaptureAllowsMinimizing();

// The size at which a capture goes on in its next file.
inline uint64_t cl_aviFileLimit = UINT32_MAX;

// What a capture's frame lasts, in place of `msec`: the frame rate's share of a second, the fraction carried on.
// Takes the frame's picture. `msec` stays while no capture runs.
int CL_CaptureFrameTime(int msec);

// The commands "video", "video-pipe" and "stopvideo".
void CL_Video_f();
void CL_StopVideo_f();
