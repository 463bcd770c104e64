// Where the mix goes: into the device's ring, in its format, and to the video capture.
#pragma once

// Mixes from the painted time up to `end`. The frames before `captureEnd` also go to the video capture, muted or not.
void S_MixToOutput(int end, int captureEnd);

// Takes back what was mixed ahead.
void S_SilenceOutput();
