// The back end: when a frame ends, it turns the queued commands into batches and draws them.
#pragma once

#include <cstdint>

#include "renderer/scene/view.h"
#include "renderer/vulkan/draw.h"

struct texImage_t;

// For r_speeds.
struct backEndCounters_t {
    int batches;
    int surfaces;
    int vertexes;
    int indexes;
    int drawnIndexes;  // counted again for every stage
    int litVertexes;
    int litIndexes;
    int flareAdds;
    int flareTests;
    int flareRenders;
    int64_t texels;   // of the images bound, each counted once
    double overdraw;  // pixels covered by views and pictures
};

struct backEndState_t {
    sceneState_t scene;
    viewSetup_t view;

    // Whose surfaces are being drawn, and that entity's space. Never null: the world and pictures have `noEntity`.
    sceneEntity_t* entity = &noEntity;
    viewOrientation_t orient;
    sceneEntity_t noEntity;
    vk_depth_range_t depthRange;

    // Not null during the pass that draws one light for each pixel.
    sceneLight_t* light;

    bool is2D;
    rgba_t color2D;
    int textureUnit;

    bool hyperspaceView;
    bool skyDrawnInView;
    bool shadowsDrawn;
    bool viewDrawnThisFrame;
    bool bloomFinished;  // the client has said that the rest of the frame does not glow

    backEndCounters_t counters;
    int64_t usec;  // that the last list took

    bool DrawsWorld() const { return entity == &noEntity; }
};

inline backEndState_t backEnd;

// Chooses the unit that GL_Bind sets. One that the device lacks is a drop error.
void GL_SelectTexture(int unit);
void GL_Bind(texImage_t* image);

// Makes a space the current one, for the back end and for the device.
void RB_SetOrientation(const viewOrientation_t& space);

// From now on positions are pixels, and shaders run on the engine's clock. The batch must be empty.
void RB_Enter2D();
