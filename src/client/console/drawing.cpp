// The console on the screen.
#include <algorithm>
#include <cstring>

#include "client/client.h"
#include "client/console/console.h"
#include "client/console/panel.h"
#include "client/console/text.h"
#include "client/downloads/downloads.h"
#include "client/input/field.h"
#include "client/input/lines.h"
#include "client/screen/draw.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"

namespace {

constexpr int MODULE_CATCHERS = CATCH_UI | CATCH_CGAME;
constexpr float EDGE_PIXELS = 2;
constexpr int SCROLL_MARK_SPACING = 4;
constexpr int DATE_COLUMNS = 11;
// A value of con_notifyTime, compared exactly. Other negative values, and 0, hide the lines at
// once.
constexpr float NOTIFY_FOR_EVER = -1;

// Between two games the modules show the scores, and the players go on talking.
constexpr int PM_TYPE_BETWEEN_GAMES = 5;

// Text rows, counted up from the panel's edge.
enum panelRow_t { ROW_TITLE = 1, ROW_PROMPT, ROW_TEXT };

int Columns(int count) {
    return count * cls.display.characters.smallWidth;
}

int Rows(int count) {
    return count * cls.display.characters.smallHeight;
}

// Leaves its color set in the renderer. DrawPanel and DrawNotifyLines put the default back when
// they are done.
void DrawPlain(int x, int y, std::string_view text, textColor_t color) {
    re.RE_SetDrawColor(&SCR_TextColor(color));
    SCR_DrawSmallString(x, y, text);
}

void DrawCells(int x, int y, std::span<const consoleCell_t> cells) {
    // Stands for no color yet, so the first visible character sets one.
    int color = -1;
    for (const consoleCell_t& cell : cells) {
        // The exchange remembers the new color and returns the old one, so the renderer is told
        // only about changes. Spaces skip it: a red letter, a white space and another red letter
        // need one call.
        if (cell.character != ' ' && std::exchange(color, cell.color) != cell.color)
            re.RE_SetDrawColor(&SCR_TextColor(color));
        SCR_DrawSmallChar(x, y, cell.character);
        x += Columns(1);
    }
}

// Up to four numbers of 0 to 255; a missing one is 0.
vector4_t ParseColor(const char* text) {
    vector4_t color = {};
    // The condition itself moves text past the spaces, so trailing spaces end the loop instead of
    // yielding another number.
    for (size_t i = 0; i < 4 && *(text = Str_SkipChars(text, " ")) != '\0'; ++i) {
        // "255 128" gives 1, about 0.502, 0 and 0.
        color[i] = Math_ClampFloat(0, 1, Str_ToFloatFinite(text) / UINT8_MAX);
        // Skips the whole word whether or not it was a number, so each pass moves on.
        text += std::strcspn(text, " ");
    }
    return color;
}

void DrawBackground(int bottom) {
    const rectangle_t area = {0, 0, static_cast<float>(cls.display.config.render_width), static_cast<float>(bottom)};
    if (*cl_vars.conColor->text != '\0') {
        SCR_FillRectangle(area, ParseColor(cl_vars.conColor->text));
    } else {
        re.RE_SetDrawColor(nullptr);
        re.RE_DrawStretchPic(0, 0, area.width, area.height, 0, 0, 1, 1, cls.display.consoleShader);
    }
    // Drawn just below the panel, so it falls outside the window when the panel fills it.
    SCR_FillRectangle({0, area.height, area.width, EDGE_PIXELS}, SCR_TextColor(TEXT_CYAN));
}

void DrawCorner(int bottom) {
    const int right = cls.display.config.render_width;
    const std::string_view title = ENGINE_TITLE;
    // The extra column is the margin at the right edge.
    DrawPlain(right - Columns(static_cast<int>(title.size()) + 1), bottom - Rows(ROW_TITLE), title, TEXT_CYAN);

    if (const std::string& progress = CL_MapDownloadProgress(); !progress.empty())
        DrawPlain(Columns(1), bottom - Rows(ROW_TITLE), progress, TEXT_CYAN);

    if (con_panel.clocks & CLOCK_IN_CORNER) {
        DrawPlain(right - Columns(CORNER_CLOCK_COLUMNS), bottom - Rows(ROW_PROMPT), Con_ClockText(), TEXT_CYAN);
        DrawPlain(right - Columns(DATE_COLUMNS), bottom - Rows(ROW_PROMPT), Con_DateText(), TEXT_CYAN);
    }
}

// Draws from the bottom row upwards, starting at the line that scrolling has put there.
void DrawText(int bottom) {
    const consoleExtent_t extent = Con_Extent();
    int y = bottom - Rows(ROW_TEXT);
    int number = extent.shown;

    // When scrolled back, a row of marks takes the place of the lowest line, and the text goes on
    // with the line before it.
    if (extent.shown != extent.newest) {
        for (int column = 0; column < std::ssize(Con_Line(number)); column += SCROLL_MARK_SPACING)
            DrawPlain(Columns(column + 1), y, "^", TEXT_CYAN);
        y -= Rows(1);
        --number;
    }
    // A row cut by the top edge is still drawn; one wholly above it ends the loop. With characters
    // 16 pixels high, y = -15 is drawn and y = -16 is not.
    for (; number >= extent.oldest && y > -Rows(1); --number, y -= Rows(1)) DrawCells(Columns(1), y, Con_Line(number));
}

void DrawPrompt(int bottom) {
    // A panel that is sliding shut has lost the console's key bit and shows no prompt. Without a
    // connection the prompt stays regardless.
    if (cls.state != CONN_DISCONNECTED && !(Key_GetCatcher() & CATCH_CONSOLE)) return;

    const int y = bottom - Rows(ROW_PROMPT);
    int column = 1;
    if (con_panel.clocks & CLOCK_AT_PROMPT) {
        DrawPlain(Columns(column), y, Con_ClockText(), TEXT_ORANGE);
        column += PROMPT_CLOCK_COLUMNS;
    }
    DrawPlain(Columns(column), y, "]", TEXT_WHITE);
    Field_Draw(Console_Line(), Columns(column + 1), y);
}

void DrawPanel(float height) {
    const int windowHeight = cls.display.config.render_height;
    // The panel's lower edge in pixels: 0.5 in a window 1080 high gives 540. Less than one pixel
    // draws nothing.
    const int bottom = std::min(Math_FloatToInt(static_cast<float>(windowHeight) * height), windowHeight);
    if (bottom < 1) return;

    // Has to come before the panel is drawn, so that bloom works on the picture behind it and not
    // on the text.
    re.RE_ApplyBloomNow();
    DrawBackground(bottom);
    DrawCorner(bottom);
    DrawText(bottom);
    DrawPrompt(bottom);
    re.RE_SetDrawColor(nullptr);
}

// A line may have no print time, and then isn't shown. With con_notifyTime at 3, a line is visible
// at an age of 2999 msec and gone at 3000.
bool IsFresh(int lineNumber) {
    const std::optional<int> printed = Con_NotifyTime(lineNumber);
    const float seconds = con_panel.notifyTime->floatValue;
    return printed && (seconds == NOTIFY_FOR_EVER || static_cast<float>(CL_TimeSince(*printed)) < seconds * 1000);
}

// Returns the pixel row below the last.
int DrawNotifyLines() {
    // The offsets are in virtual screen units, limited to one screen either way, and scaled to
    // pixels here.
    const rectangle_t corner =
        SCR_AdjustFrom640({Math_ClampFloat(-VIRTUAL_WIDTH, VIRTUAL_WIDTH, con_panel.notifyX->floatValue),
                           Math_ClampFloat(-VIRTUAL_HEIGHT, VIRTUAL_HEIGHT, con_panel.notifyY->floatValue)});
    const int x = Math_FloatToInt(corner.x) + Columns(1);
    int y = Math_FloatToInt(corner.y);

    const consoleExtent_t extent = Con_Extent();
    // With 100 as the newest line and a limit of 3 this starts at 98. A limit of 0 starts at 101,
    // so nothing is drawn.
    const int first = std::max(extent.newest - con_panel.notifyLines->intValue + 1, extent.oldest);
    for (int number = first; number <= extent.newest; ++number) {
        // A skipped line doesn't advance y, so the lines that remain close up.
        if (!IsFresh(number)) continue;
        // Timestamps are stored as cells of the line and are left out here.
        DrawCells(x, y, Con_Line(number).subspan(Con_HasTimestamps() ? TIMESTAMP_COLUMNS : 0));
        y += Rows(1);
    }
    re.RE_SetDrawColor(nullptr);
    return y;
}

void DrawChatLine(int pixelRow) {
    const std::string_view prompt = Message_IsForTeam() ? "say_team:" : "say:";
    // DrawNotifyLines counts in real pixels while the big characters are placed in virtual units,
    // so the row is scaled back.
    const auto y = static_cast<float>(pixelRow) * VIRTUAL_HEIGHT / static_cast<float>(cls.display.config.render_height);
    SCR_DrawBigString(0, y, prompt.data(), 1, false);
    // One character is left free behind the prompt: input starts at character 5 after "say:" and
    // at 10 after "say_team:".
    Field_BigDraw(Message_Line(), static_cast<float>(prompt.size() + 1) * BIG_CHARACTER_SIZE, y);
}

void DrawOverGame() {
    const bool moduleHasKeys = (Key_GetCatcher() & MODULE_CATCHERS) != 0;
    // A menu or scoreboard that has the keys hides the lines, except between two games. Even then
    // the chat line stays away, as the module owns the keys.
    if (moduleHasKeys && cl.snap.player.pm_type != PM_TYPE_BETWEEN_GAMES) return;

    const int below = DrawNotifyLines();
    if (!moduleHasKeys && (Key_GetCatcher() & CATCH_MESSAGE)) DrawChatLine(below);
}

}  // namespace

void Con_DrawConsole() {
    // Comes first so that the text and the field fit the present window before they are drawn.
    Con_CheckResize();

    // With no game and no menu the console is all there is, so it fills the window whatever its
    // sliding height is.
    if (cls.state == CONN_DISCONNECTED && !(Key_GetCatcher() & MODULE_CATCHERS)) {
        DrawPanel(1);
    } else if (con_panel.height != 0) {
        DrawPanel(con_panel.height);
    } else if (cls.state == CONN_ACTIVE) {
        DrawOverGame();
    }
}
