// The frame's command list: the front end fills it, and the back end runs it when the frame ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "renderer/scene/sort.h"
#include "renderer/scene/view.h"

constexpr size_t COMMAND_LIST_BYTES = 0x80000;

enum renderCommandId_t : int32_t {
    RCMD_SET_COLOR,
    RCMD_STRETCH_PIC,
    RCMD_DRAW_SURFACES,
    RCMD_DRAW_BUFFER,  // the frame, or one eye's half of it, begins
    RCMD_FINISH_BLOOM,
    RCMD_CLEAR_COLOR,
};

// Every record begins with its id.
struct plainCommand_t {
    renderCommandId_t id;
};

struct setColorCommand_t {
    renderCommandId_t id = RCMD_SET_COLOR;
    vector4_t color;
};

struct screenArea_t {
    float x, y, width, height;
};

struct stretchPicCommand_t {
    renderCommandId_t id = RCMD_STRETCH_PIC;
    int cinematic = 0;  // whose image the cinematic shader shows
    shaderRecord_t* shader;
    screenArea_t area;
    texCoord_t first;  // at the top left
    texCoord_t last;
};

struct drawSurfacesCommand_t {
    renderCommandId_t id = RCMD_DRAW_SURFACES;
    bool endsScreenMapPass = false;
    sceneState_t scene;
    viewSetup_t view;
    surfaceLists_t lists;
};

struct commandList_t {
    std::span<const uint8_t> records;  // back to back, at any alignment
    bool beginsScreenMapPass;
};

// Takes the list's room from the hunk.
void R_InitCommandList();

// A record that does not fit is dropped.
void R_QueueCommandBytes(std::span<const uint8_t> record);

void R_QueueCommand(const auto& record) {
    R_QueueCommandBytes(Bytes_OfRecord(record));
}

struct commandMark_t {
    size_t position;
    bool followsDrawBuffer;  // nothing of the frame is drawn before it
};

commandMark_t R_MarkCommandList();

// Has the views that were queued since the mark drawn twice: into the screen map, and then into the frame.
void R_RepeatViewsForScreenMap(commandMark_t mark);

// Empties the list. Its records can be read until the next one is queued.
commandList_t R_TakeCommandList();

// Draws and presents a frame, and makes the captures that were asked for.
void RB_RunCommandList(const commandList_t& commands);

void RB_DrawView(const drawSurfacesCommand_t& command);
