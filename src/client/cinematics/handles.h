// The record of each video, and what all of them share, for the files of this folder.
#pragma once

#include <array>
#include <string>

#include "client/cinematics/cinematics.h"
#include "client/cinematics/roq.h"
#include "filesystem/files.h"

struct cinematic_t {
    std::string fileName;  // empty for a free handle
    int frameWidth = ROQ_LARGEST_SIDE;
    int frameHeight = ROQ_LARGEST_SIDE;
    int drawWidth = ROQ_LARGEST_SIDE;  // what goes to the renderer, smaller on hardware with small textures
    int drawHeight = ROQ_LARGEST_SIDE;
    int x = 0, y = 0, width = 0, height = 0;  // on the virtual screen
    bool dirty = false;                       // a new picture waits to be drawn or uploaded
    int flags = 0;
    cinStatus_t status = CIN_STATUS_IDLE;

    File file;
    int fileLength = 0;
    int64_t position = 0;  // in the file, of the next chunk's body
    int startTime = 0;     // on cin_clock
    int lastTime = 0;
    int frameRate = ROQ_FRAMES_PER_SECOND;  // as the file says; pictures always come at ROQ_FRAMES_PER_SECOND

    roqChunkHeader_t chunk;  // the next to handle
    int packetChunks = 0;    // still to handle in this step
    int decodedFrames = -1;  // -1 before the first info chunk
    int currentFrame = -1;   // the decoder's picture that holds the latest, -1 before the first

    // 1, or r_inGameVideo for a video that is not of the system. While that is off it counts down to -2, and the
    // picture stands still.
    int playOnWalls = 1;

    bool Has(cinFlag_t flag) const { return (flags & flag) != 0; }
};

struct cinematics_t {
    std::array<cinematic_t, MAX_CINEMATICS> videos;
    int current = -1;     // whose chunks the decoder holds
    int fullscreen = -1;  // of the "cinematic" command
    roqDecoder_t decoder;
};

extern cinematics_t cin;

// The video of a handle, or null for one out of range.
cinematic_t* CIN_Video(int handle);

// The latest picture, rows of frameWidth from the top; empty before the first.
std::span<const uint8_t> CIN_Picture(const cinematic_t& video);
