/*
 * Keeps printed text as coloured cells in a ring of fixed-width lines, and knows which line the
 * panel shows. CL_ConsolePrint drops filtered text and hands the rest to Append, which wraps it by
 * words and begins lines through BeginPendingLine and FeedLine. Line numbers grow as text arrives,
 * and Line maps them onto the ring, where new lines replace the oldest. The width decides how many
 * lines fit, so a resize rebuilds the ring and numbers the lines anew.
 */
#include "client/console/text.h"

#include <algorithm>
#include <vector>

#include "base/color.h"
#include "client/client.h"
#include "client/console/console.h"
#include "client/console/filters.h"
#include "client/screen/draw.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"

namespace {

constexpr int RING_CELLS = 65536;
// A power of two, because NotifyTime masks the line number with it.
constexpr int NOTIFY_SLOTS = 64;
constexpr consoleCell_t EMPTY_CELL = {' ', TEXT_WHITE};
constexpr std::string_view SKIP_NOTIFY = "[skipnotify]";

// The narrowest leaves one character behind a time stamp.
constexpr int NARROWEST_LINE = TIMESTAMP_COLUMNS + 1;
constexpr int WIDEST_LINE = 120;
constexpr int MARGIN_COLUMNS = 2;
constexpr int WIDTH_WITHOUT_WINDOW = 78;
constexpr int PAGE_WITHOUT_WINDOW = 4;
constexpr int PAGE_OVERLAP = 2;

struct {
    std::vector<consoleCell_t> cells = std::vector<consoleCell_t>(RING_CELLS, EMPTY_CELL);
    int width = WIDTH_WITHOUT_WINDOW;
    int page = PAGE_WITHOUT_WINDOW;  // the lines of a half-open panel

    // Line numbers, not places in the ring: current is the line being written, shown the one at
    // the panel's bottom. The next character goes to column.
    int current = 0;
    int column = 0;
    int shown = 0;

    // A line is begun only when something is written to it, so that the panel does not end in an empty one.
    bool newlinePending = true;
    // Set by a carriage return: the next character writes over the same line from its start.
    bool returnPending = false;

    std::array<std::optional<int>, NOTIFY_SLOTS> notifyTimes;
    cvar_t* timestamp = nullptr;
} text;

int Capacity() {
    // Cells that make no whole line stay unused: 65536 cells at 78 columns give 840 lines and
    // leave 16 over.
    return RING_CELLS / text.width;
}

int KeptLines() {
    return std::min(text.current + 1, Capacity());
}

std::span<consoleCell_t> Line(int number) {
    return std::span{text.cells}.subspan(static_cast<size_t>(number % Capacity()) * text.width, text.width);
}

std::optional<int>& NotifyTime(int number) {
    return text.notifyTimes[number & (NOTIFY_SLOTS - 1)];
}

// Scrolling back ends where the oldest line reaches the top of the page.
void ShowLine(int number) {
    text.shown = std::clamp(number, text.current - std::max(KeptLines() - text.page, 0), text.current);
}

void WriteTimestamp() {
    if (!Con_HasTimestamps()) return;

    const std::span<consoleCell_t> line = Line(text.current);
    text.column = 0;
    for (const char character : Con_ClockText()) line[text.column++] = {character, TEXT_GREY};
    line[text.column++] = EMPTY_CELL;
}

void FeedLine() {
    // Asked before current moves on: a panel at the bottom follows the new line, while one
    // scrolled back stays where it is until ShowLine has to push it forward.
    if (text.shown == text.current) ++text.shown;
    ++text.current;
    // The ring may have come round to a line that still holds old text.
    std::ranges::fill(Line(text.current), EMPTY_CELL);
    WriteTimestamp();
    ShowLine(text.shown);
}

void EndLine(bool notify) {
    NotifyTime(text.current) = notify ? std::optional{cls.realTime} : std::nullopt;
    // A line feed is held back until more follows. In "a\n\nb" the first only sets the flag, the
    // second feeds the blank line, and b feeds its own.
    if (std::exchange(text.newlinePending, true)) FeedLine();
    text.column = 0;
}

void BeginPendingLine() {
    // A fed line starts empty and with its own time stamp, so a return that was also pending has
    // nothing left to do.
    if (text.newlinePending) {
        FeedLine();
    } else if (text.returnPending) {
        WriteTimestamp();
    }
    text.newlinePending = text.returnPending = false;
}

// At least 1, so that a blank is a word of its own.
int MeasureWord(const char* word) {
    int length = 0;
    // The cast keeps bytes above 127 inside the word; as a signed char they would be negative and
    // end it.
    while (static_cast<uint8_t>(*word) > ' ') {
        const bool isCode = Color_IsCode(word);
        length += !isCode;
        word += isCode ? 2 : 1;
    }
    return std::max(length, 1);
}

// A word that would not fit the next line either is broken where it is.
bool WordMustMove(int length) {
    const int indent = Con_HasTimestamps() ? TIMESTAMP_COLUMNS : 0;
    // At width 78 with time stamps, a word of 10 at column 70 moves. One of 75 stays and is
    // broken, since with the 9 columns of the stamp it would need 84.
    return text.column + length > text.width && length + indent < text.width;
}

void Append(const char* next, bool notify) {
    uint8_t color = TEXT_WHITE;
    int restOfWord = 0;
    for (; *next != '\0'; ++next) {
        if (Color_IsCode(next)) {
            color = static_cast<uint8_t>(Color_IndexForChar(*++next));
        } else if (*next == '\n') {
            EndLine(notify);
        } else if (*next == '\r') {
            text.returnPending = true;
            text.column = 0;
        } else {
            // A full line ends only when another character comes, so text that just fills it
            // leaves no empty line behind. The column can also lie past the width after the window
            // has shrunk.
            if (text.column >= text.width) EndLine(notify);
            BeginPendingLine();
            // The word is measured at its first character only; restOfWord then counts down to 0,
            // where the next word begins.
            if (restOfWord == 0 && WordMustMove(restOfWord = MeasureWord(next))) {
                EndLine(notify);
                BeginPendingLine();
            }
            Line(text.current)[text.column++] = {*next, color};
            --restOfWord;
        }
    }
}

void ChangeWidth(int width) {
    // The newest lines win: at 120 columns the ring has room for 546, so of 840 lines at 78
    // columns the oldest 294 are lost.
    const int kept = std::min(KeptLines(), RING_CELLS / width);
    std::vector<consoleCell_t> cells(RING_CELLS, EMPTY_CELL);
    for (int row = 0; row < kept; ++row) {
        const auto line = Line(text.current - kept + 1 + row).first(std::min(width, text.width));
        std::ranges::copy(line, cells.begin() + ptrdiff_t{row} * width);
    }
    // Line reads through the old cells and the old width, so both are replaced only after the
    // copying.
    text.cells = std::move(cells);
    text.width = width;
    text.current = text.shown = kept - 1;
}

int ScrollDistance(int lines) {
    return lines == SCROLL_PAGE ? std::max(text.page - PAGE_OVERLAP, 1) : lines;
}

localTime_t Now() {
    localTime_t now = {};
    Com_LocalTime(&now);
    return now;
}

}  // namespace

void CL_ConsolePrint(const char* printed) {
    if (Cvar_IsOn(cl_vars.noprint) || Con_IsFiltered(printed)) return;

    const bool notify = !std::string_view{printed}.starts_with(SKIP_NOTIFY);
    Append(notify ? printed : printed + SKIP_NOTIFY.size(), notify);
    // EndLine stamps the lines that a line feed or a wrap ends; the last line may have neither and
    // is stamped here.
    NotifyTime(text.current) = notify ? std::optional{cls.realTime} : std::nullopt;
}

consoleExtent_t Con_Extent() {
    return {text.current - KeptLines() + 1, text.current, text.shown};
}

std::span<const consoleCell_t> Con_Line(int number) {
    return Line(number);
}

std::optional<int> Con_NotifyTime(int number) {
    return NotifyTime(number);
}

void Con_ClearNotify() {
    text.notifyTimes = {};
}

int Con_ColumnsOfWindow() {
    const int pixels = cls.display.config.render_width;
    if (pixels == 0) return WIDTH_WITHOUT_WINDOW;
    return std::max(pixels / cls.display.characters.smallWidth - MARGIN_COLUMNS, NARROWEST_LINE);
}

void Con_CheckResize() {
    const int width = std::min(Con_ColumnsOfWindow(), WIDEST_LINE);
    const int page = std::max(cls.display.config.render_height / (2 * cls.display.characters.smallHeight) - 1, 1);
    if (width == text.width && page == text.page) return;

    text.page = page;
    ChangeWidth(width);
    // The times are kept by line number, and ChangeWidth has just renumbered the lines.
    Con_ClearNotify();
}

void Con_ClearText() {
    text.current = text.column = text.shown = 0;
    text.newlinePending = true;
    // Wiping one line is enough: with current at 0 only that one counts as kept, and FeedLine
    // clears each further line as it begins it.
    std::ranges::fill(Line(0), EMPTY_CELL);
}

void Con_PageUp(int lines) {
    ShowLine(text.shown - ScrollDistance(lines));
}

void Con_PageDown(int lines) {
    ShowLine(text.shown + ScrollDistance(lines));
}

void Con_Top() {
    ShowLine(0);
}

void Con_Bottom() {
    ShowLine(text.current);
}

void Con_InitText() {
    text.timestamp = Cvar_Get("con_timestamp", "1", CVAR_ARCHIVE);
    Con_InitFilters();
}

void Con_ShutdownText() {
    text.timestamp = nullptr;
    Con_ShutdownFilters();
}

bool Con_HasTimestamps() {
    return Cvar_IsOn(text.timestamp);
}

std::string Con_ClockText() {
    const localTime_t now = Now();
    return Str_Format("%02d:%02d:%02d", now.hour, now.minute, now.second);
}

std::string Con_DateText() {
    constexpr int FIRST_YEAR = 1900;
    const localTime_t now = Now();
    return Str_Format("%04d-%02d-%02d", FIRST_YEAR + now.yearsSince1900, now.month + 1, now.dayOfMonth);
}
