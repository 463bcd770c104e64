// What the renderer knows of its window, and what it knows from one start to the next.
#pragma once

#include "abi/video_config.h"
#include "base/vector.h"

struct worldData_t;

// Outlives the levels; it is cleared when the window closes.
struct videoState_t {
    video_config_t config;  // `render_width` is 0 while there is no window
    int reportedWidth;      // of the window
    int reportedHeight;
    int readbackWidth;  // of screenshots and video frames
    int readbackHeight;
    int deviceStartTime;
};

// Cleared for every level.
struct rendererState_t {
    bool isRegistered;  // between RE_BeginLevelLoad and RE_Shutdown
    bool vertexLightAllowed;
    int frameNumber;
    bool dropFrame;

    bool worldLoaded;          // a load was begun, whatever came of it
    bool worldLoadInProgress;  // images that are made now are the map's
    worldData_t* world;        // null until a load has succeeded
    vector3_t sunDirection;    // a sky shader may set it
};

inline videoState_t video;
inline rendererState_t renderer;

// Whether surfaces take their vertex colours in place of lightmaps.
bool R_UsesVertexLight();
