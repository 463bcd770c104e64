// The lines entered in the consoles, and the file that keeps them between runs.
#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include "base/parse.h"
#include "base/print.h"
#include "base/text.h"
#include "common/edit_field.h"
#include "common/hooks.h"

namespace {

constexpr const char* HISTORY_FILE = "y3history";
constexpr size_t MAX_HISTORY_LINES = 32;
// Limits both reading and writing, so a saved file is never too long to be loaded.
constexpr size_t MAX_HISTORY_FILE = 16799;

struct history_t {
    bool loaded = false;
    std::deque<editField_t> lines;  // the newest first
    // 0 stands for the empty field and n for lines[n - 1], so it may equal the number of lines but
    // not exceed it.
    size_t stepsBack = 0;
} history;

// An entry is "cursor scroll length text ", the text being raw.
std::optional<editField_t> ReadEntry(const char*& cursor, const char* end) {
    int numbers[3];
    for (int& number : numbers) {
        const char* token = Parse_NextToken(cursor);
        // The normal end of the file, hence no warning.
        if (*token == '\0') return std::nullopt;
        number = Str_ToInt(token);
    }

    const auto [position, scroll, length] = numbers;
    // The cursor stands on the blank before the text, so that blank and the text must both fit. In
    // "3 0 3 map " five bytes remain after the second 3, enough for a length of up to 4.
    if (length < 0 || length >= MAX_EDIT_LINE || length >= end - cursor || position < 0) {
        Com_DevPrintf("^3WARNING: probable corrupt history\n");
        return std::nullopt;
    }

    editField_t field;
    Y_strncpyz(field.buffer, std::string_view{cursor + 1, static_cast<size_t>(length)});
    // The numbers come from a file and may point outside the text. The scroll is limited second
    // because the corrected cursor is its upper bound.
    field.cursor = std::min(position, static_cast<int>(Str_FromField(field.buffer).size()));
    field.scroll = std::clamp(scroll, 0, field.cursor);
    cursor += 1 + length;
    return field;
}

void Com_LoadHistory() {
    if (history.loaded) return;
    // Set before reading, so a failed read is not tried again until Com_ResetHistory.
    history.loaded = true;

    // Before the first line is entered there is no file, which is no fault.
    const homeFile_t file = com_hooks.readHomeFile(HISTORY_FILE, MAX_HISTORY_FILE);
    if (!file.text) {
        if (file.exists) Com_Printf("Couldn't read %s.\n", HISTORY_FILE);
        return;
    }

    const std::string& text = *file.text;
    const char* cursor = text.c_str();
    while (history.lines.size() < MAX_HISTORY_LINES) {
        const auto field = ReadEntry(cursor, text.c_str() + text.size());
        // Without a valid length the start of the next entry is unknown, so reading stops here and
        // keeps what it has.
        if (!field) break;
        history.lines.push_back(*field);
    }
}

void Com_SaveHistory() {
    std::string file;
    for (const editField_t& line : history.lines) {
        const size_t length = Str_FromField(line.buffer).size();
        const std::string entry = Str_Format("%d %d %zu %s ", line.cursor, line.scroll, length, line.buffer);
        // The newest lines come first, so the limit cuts off the oldest.
        if (file.size() + entry.size() > MAX_HISTORY_FILE) break;
        if (length > 0) file += entry;
    }
    if (!com_hooks.writeHomeFile(HISTORY_FILE, file)) Com_Printf("Couldn't write %s.\n", HISTORY_FILE);
}

// The field keeps its own width: both consoles share the history.
void Show(editField_t& field) {
    const int width = field.visibleWidth;
    // Replaces whatever was typed, even when the caller could not step: at the oldest line, going
    // back shows that line afresh.
    field = history.stepsBack > 0 ? history.lines[history.stepsBack - 1] : editField_t{};
    field.visibleWidth = width;
}

// The same text with another cursor or scroll position counts as a different line.
bool AreSame(const editField_t& a, const editField_t& b) {
    return a.cursor == b.cursor && a.scroll == b.scroll && Str_Equal(a.buffer, b.buffer);
}

}  // namespace

void Com_AddToHistory(const editField_t& field) {
    if (field.buffer[0] == '\0') return;

    // Must come before the save below, which rewrites the whole file and would otherwise drop the
    // lines of earlier runs.
    Com_LoadHistory();
    history.stepsBack = 0;
    if (!history.lines.empty() && AreSame(history.lines.front(), field)) return;

    if (history.lines.size() == MAX_HISTORY_LINES) history.lines.pop_back();
    history.lines.push_front(field);
    Com_SaveHistory();
}

bool Com_HistoryPrev(editField_t& field) {
    Com_LoadHistory();
    const bool steps = history.stepsBack < history.lines.size();
    if (steps) ++history.stepsBack;
    Show(field);
    return steps;
}

bool Com_HistoryNext(editField_t& field) {
    Com_LoadHistory();
    const bool steps = history.stepsBack > 0;
    if (steps) --history.stepsBack;
    Show(field);
    return steps;
}

void Com_ResetHistory() {
    // Nothing is written, and the cleared loaded flag makes the next use read the file.
    history = {};
}
