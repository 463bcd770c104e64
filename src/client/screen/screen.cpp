/*
 * Draws one picture from back to front: the connection state's own picture, the menu, the console
 * and the debug graph. SCR_UpdateScreen first lets PaceUpdates decide whether the renderer is told
 * to drop its commands, then runs SCR_DrawScreenField once, or once for each eye, and closes the
 * frame with a single RE_EndFrame. The `screen` record carries the pacing times and the graph's
 * ring from one call to the next. SCR_Init has to run before the first update, because the graph
 * variables are read through pointers that it sets.
 */
#include "client/screen/screen.h"

#include <cstring>

#include "base/error.h"
#include "client/cinematics/cinematics.h"
#include "client/client.h"
#include "client/console/console.h"
#include "client/modules/modules.h"
#include "client/screen/draw.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "common/state.h"
#include "platform/system.h"
#include "sound/sound.h"

namespace {

constexpr int SHORTEST_UPDATE_MSEC = 16;
constexpr unsigned GRAPH_COLUMNS = 1024;
constexpr float GRAPH_PIXELS_PER_MSEC = 0.25f;

struct {
    int lastFrame = 0;
    std::optional<int> nextUpdateTime;  // within that frame

    std::array<float, GRAPH_COLUMNS> graph = {};
    unsigned graphEnd = 0;

    cvar_t* timegraph = nullptr;
    cvar_t* debuggraph = nullptr;
    cvar_t* graphheight = nullptr;
    cvar_t* graphscale = nullptr;
    cvar_t* graphshift = nullptr;
} screen;

// A loading module asks for an update after every file, and must not wait for the display each time.
void PaceUpdates() {
    if (std::exchange(screen.lastFrame, cls.frameCount) != cls.frameCount) {
        // The first update of a frame passes and clears the deadline, so the second passes too and
        // sets a new one.
        screen.nextUpdateTime.reset();
    } else if (screen.nextUpdateTime && Math_WrapSubtract(Sys_Milliseconds(), *screen.nextUpdateTime) < 0) {
        // With a deadline of 1016, an update at 1010 gives -6 and is dropped; one at 1016 gives 0,
        // passes and moves the deadline to 1032. There is no early return: the caller still draws
        // and still calls RE_EndFrame.
        re.RE_DropFrameCommands();
    } else {
        screen.nextUpdateTime = Math_WrapAdd(Sys_Milliseconds(), SHORTEST_UPDATE_MSEC);
    }
}

void DrawRecordingNote() {
    constexpr float SIZE = 8;
    constexpr float TOP = 20;
    constexpr int KILOBYTE = 1024;

    const demoRecording_t& recording = connection.recording;
    if (!recording.active || recording.singlePlayer) return;

    const char* note =
        Str_FormatTemp("RECORDING %s: %ik", recording.displayName.c_str(), FS_Tell(recording.file) / KILOBYTE);
    // A note of 20 characters takes 160 of the 640 units, so it starts at (640 - 160) / 2 = 240.
    const float left = (VIRTUAL_WIDTH - SIZE * static_cast<float>(std::strlen(note))) / 2;
    SCR_DrawStringExt(left, TOP, SIZE, note, SCR_TextColor(TEXT_WHITE), {.forceColor = true});
}

void DrawDebugGraph() {
    const int height = screen.graphheight->intValue;
    // The height is the divisor of the remainder below, so zero must not get past here.
    if (height <= 0) return;

    const int width = cls.display.config.render_width;
    const auto bottom = static_cast<float>(cls.display.config.render_height);
    const auto top = bottom - static_cast<float>(height);
    SCR_FillRectangle({0, top, static_cast<float>(width), bottom - top}, SCR_TextColor(TEXT_BLACK));

    for (int age = 1; age <= width; ++age) {
        // Age 1 is the newest value and lands at the right edge. While graphEnd is smaller than
        // the age, the unsigned difference wraps; 0 - 1 still picks column 1023, because 1024
        // divides the range of unsigned. A window wider than 1024 pixels shows the ring again from
        // its newest value.
        const double value = screen.graph[(screen.graphEnd - age) % GRAPH_COLUMNS];
        const int wrapped =
            Math_FloatToInt(std::floor(value * screen.graphscale->intValue + screen.graphshift->intValue)) % height;
        // The remainder takes the sign of the value: at height 32, 40 gives a bar of 8, and -5 is
        // raised to 27.
        const auto bar = static_cast<float>(wrapped < 0 ? wrapped + height : wrapped);
        re.RE_DrawStretchPic(static_cast<float>(width - age), bottom - bar, 1, bar, 0, 0, 0, 0,
                             cls.display.whiteShader);
    }
}

void DrawConnectScreen(bool overlay) {
    CL_CallUI(UI_REFRESH, cls.realTime);
    CL_CallUI(UI_DRAW_CONNECT_SCREEN, overlay);
}

void DrawState(stereoEye_t eye) {
    switch (cls.state) {
    case CONN_DISCONNECTED:
        S_Front_StopAllSounds();
        CL_CallUI(UI_SET_ACTIVE_MENU, MENU_MAIN);
        break;
    case CONN_CONNECTING:
    case CONN_CHALLENGING:
    case CONN_CONNECTED: DrawConnectScreen(false); break;
    case CONN_LOADING:
    case CONN_PRIMED:
        CL_DrawCGameFrame(eye);
        DrawConnectScreen(true);
        break;
    case CONN_ACTIVE:
        CL_DrawCGameFrame(eye);
        DrawRecordingNote();
        break;
    case CONN_CINEMATIC: SCR_DrawCinematic(); break;
    default: Com_Error(ERROR_FATAL, "SCR_DrawScreenField: bad cls.state");
    }
}

void SCR_DrawScreenField(stereoEye_t eye) {
    re.RE_BeginFrame(eye);

    // Menus keep to 4:3 and leave the sides of a wide window alone.
    const bool menuHidesAll = CL_CallUI(UI_IS_FULLSCREEN) != 0;
    if ((menuHidesAll || cls.state <= CONN_CONNECTED) && SCR_IsWide())
        SCR_FillRectangle(SCR_AdjustFrom640({0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT}), SCR_TextColor(TEXT_BLACK));

    // A full-screen menu replaces the state's picture, so no client-game frame is drawn beneath
    // it.
    if (!menuHidesAll) DrawState(eye);
    if (Key_GetCatcher() & CATCH_UI) CL_CallUI(UI_REFRESH, cls.realTime);
    Con_DrawConsole();
    if (Cvar_IsOn(screen.debuggraph) || Cvar_IsOn(screen.timegraph) || Cvar_GetIntegerValue("cl_debugMove") != 0)
        DrawDebugGraph();
}

}  // namespace

void SCR_Init() {
    screen.timegraph = Cvar_Get("timegraph", "0", CVAR_CHEAT);
    screen.debuggraph = Cvar_Get("debuggraph", "0", CVAR_CHEAT);
    screen.graphheight = Cvar_Get("graphheight", "32", CVAR_CHEAT);
    screen.graphscale = Cvar_Get("graphscale", "1", CVAR_CHEAT);
    screen.graphshift = Cvar_Get("graphshift", "0", CVAR_CHEAT);
}

void SCR_UpdateScreen() {
    if (!CL_UIRuns()) return;
    PaceUpdates();

    if (cls.display.config.stereo_enabled || Cvar_GetIntegerValue("r_anaglyphMode") != 0) {
        SCR_DrawScreenField(STEREO_LEFT);
        SCR_DrawScreenField(STEREO_RIGHT);
    } else {
        SCR_DrawScreenField(STEREO_CENTER);
    }

    const bool timed = Cvar_IsOn(com.speeds);
    re.RE_EndFrame(timed ? &com.frontEndMsec : nullptr, timed ? &com.backEndMsec : nullptr);
}

void SCR_DrawExtraFrame() {
    // The new count makes PaceUpdates take this update for the first of a frame, which it does not
    // drop.
    ++cls.frameCount;
    SCR_UpdateScreen();
}

void SCR_DebugGraph(float value) {
    // graphEnd runs on past the ring's size; writer and reader each reduce it by the same modulo.
    screen.graph[screen.graphEnd++ % GRAPH_COLUMNS] = value;
}

void SCR_GraphFrameTime(int msec) {
    // At the default scale and shift, a frame of 16 ms becomes a bar of 4 pixels.
    if (Cvar_IsOn(screen.timegraph)) SCR_DebugGraph(static_cast<float>(msec) * GRAPH_PIXELS_PER_MSEC);
}
