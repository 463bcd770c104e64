// Background music, streamed from an intro file and then from a loop file, over and over.
#pragma once

void S_StartBackgroundTrack(const char* intro, const char* loop);
void S_StopBackgroundTrack();

// Fills the raw stream. At volume 0 the music waits where it is.
void S_StreamMusic();

// The name of the loop file; null without music.
const char* S_BackgroundTrack();
