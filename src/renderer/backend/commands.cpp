/*
 * Keeps the frame's commands as raw bytes in one block of fixed size, beside two facts about them.
 * Queuing appends a record, a mark remembers a position, and taking the list hands out its bytes
 * and rewinds it.
 */
#include "renderer/backend/commands.h"

#include <algorithm>

#include "renderer/imports.h"

namespace {

struct {
    std::span<uint8_t> bytes;
    size_t used = 0;
    bool onlyDrawBuffers = true;
    bool beginsScreenMapPass = false;
} list;

}  // namespace

void R_InitCommandList() {
    list = {R_HunkArray<uint8_t>(COMMAND_LIST_BYTES, HUNK_HIGH)};
}

void R_QueueCommandBytes(std::span<const uint8_t> record) {
    // `used` never exceeds the block's size, so the subtraction cannot wrap.
    if (record.size() > list.bytes.size() - list.used) return;

    std::copy(record.begin(), record.end(), &list.bytes[list.used]);
    list.used += record.size();
    list.onlyDrawBuffers &= Bytes_Load<renderCommandId_t>(record.data()) == RCMD_DRAW_BUFFER;
}

commandMark_t R_MarkCommandList() {
    return {list.used, list.onlyDrawBuffers};
}

void R_RepeatViewsForScreenMap(commandMark_t mark) {
    const std::span views = list.bytes.subspan(mark.position, list.used - mark.position);
    // Without room for the copies the views are drawn once, into the frame.
    if (views.empty() || views.size() > list.bytes.size() - list.used) return;
    R_QueueCommandBytes(views);

    // What was queued last must be a drawSurfacesCommand_t, as its size is used to find it. The
    // copies were made before the flag is set, so only the first drawing ends the screen map's
    // pass.
    uint8_t* lastView = views.last(sizeof(drawSurfacesCommand_t)).data();
    auto command = Bytes_Load<drawSurfacesCommand_t>(lastView);
    command.endsScreenMapPass = true;
    Bytes_Store(lastView, command);
    list.beginsScreenMapPass = true;
}

commandList_t R_TakeCommandList() {
    const commandList_t commands = {list.bytes.first(list.used), list.beginsScreenMapPass};
    list = {list.bytes};
    return commands;
}
