// What is drawn flat over the view.
#include "abi/client.h"
#include "cgame/game.h"
#include "shared/drawing.h"

namespace {

constexpr vector4_t COLOR_FINISHED = {0.5f, 1, 0.55f, 1};

// This spans -1.5 to 1.5 across, as x is zero in the middle of the screen, while y needs half of
// SCREEN_HEIGHT to be centred.
constexpr area_t CROSSHAIR = {-1.5f, SCREEN_HEIGHT / 2 - 1.5f, 3, 3};
constexpr float STOPWATCH_TOP = 404;
constexpr float STOPWATCH_HEIGHT = 36;
constexpr float NOTE_TOP = 444;
constexpr float NOTE_HEIGHT = 15;
constexpr float NOTE_OFFSET = 80;
constexpr float BANNER_TOP = 110;
constexpr float BANNER_HEIGHT = 24;

// Whole division and remainders split the time: 83456 gives 1 minute, 23 seconds and 456
// thousandths. Hours are not split off, so one hour counts as 60 minutes.
text_t Clock(int32_t msec) {
    constexpr int SECONDS_PER_MINUTE = 60;
    const int32_t seconds = msec / MSEC_PER_SECOND;
    return text_t{}
        .Add(seconds / SECONDS_PER_MINUTE)
        .Add(":")
        .Add(seconds % SECONDS_PER_MINUTE, 2)
        .Add(".")
        .Add(msec % MSEC_PER_SECOND, 3);
}

void DrawNotes() {
    const vector3_t velocity = game.runner.velocity;
    // Height is left out, so that falling or jumping does not raise the figure. The added half
    // makes the cast round to the nearest: 319.6 becomes 320.
    const auto speed = static_cast<int32_t>(Vec3_Length({velocity.x, velocity.y, 0}) + 0.5f);
    Draw_Text(-NOTE_OFFSET, NOTE_TOP, NOTE_HEIGHT, text_t{}.Add("speed ").Add(speed, 3).chars, COLOR_TEXT);

    const char* record = Game_Configstring(CFG_RECORD);
    // The record arrives as milliseconds written out in text, and an empty string means that there
    // is none.
    const text_t best =
        *record != '\0' ? text_t{}.Add("best ").Add(Clock(Text_ToInt(record)).chars) : text_t{}.Add("no record yet");
    Draw_Text(NOTE_OFFSET, NOTE_TOP, NOTE_HEIGHT, best.chars, COLOR_TEXT);
}

}  // namespace

void Display_Draw() {
    // Under the veil of the menu it would show through the menu's own words.
    if (SystemCall(trap_Key_GetCatcher) & CATCH_UI) return;

    const int32_t phase = game.runner.stats[STAT_RUN_PHASE];
    // While the run is on, neither test holds and the banner's place stays empty.
    if (phase == RUN_WAITING) Draw_Text(0, BANNER_TOP, BANNER_HEIGHT, Game_Configstring(CFG_MESSAGE), COLOR_TEXT);
    if (phase == RUN_FINISHED) Draw_Text(0, BANNER_TOP, BANNER_HEIGHT, "Finished!", COLOR_FINISHED);

    Draw_Box(CROSSHAIR, COLOR_TEXT);
    Draw_Text(0, STOPWATCH_TOP, STOPWATCH_HEIGHT, Clock(Run_Msec(game.runner)).chars,
              phase == RUN_FINISHED ? COLOR_FINISHED : COLOR_ACCENT);
    DrawNotes();
}
