// The sample's client-game module.
#include "cgame/game.h"
#include "shared/drawing.h"

clientGame_t game;

namespace {

// Start registers this name with the engine, and RunConsoleCommand compares against the same
// constant.
constexpr const char* WHERE_COMMAND = "where";

// The text up to the next backslash, behind which `info` is left.
text_t TakeInfoWord(const char*& info) {
    text_t word;
    // Stops at a backslash or at the end, and steps over the backslash alone, so at the end of the
    // text further calls give empty words.
    for (; *info != '\0' && *info != '\\'; ++info) {
        const char character[] = {*info, '\0'};
        word.Add(character);
    }
    if (*info != '\0') ++info;
    return word;
}

text_t InfoValue(const char* info, const char* key) {
    // The text starts with a backslash, so the first call takes the empty word before it. From
    // then on the test takes a key and the loop's step takes its value. In "\a\1\mapname\x", "a"
    // does not match, "1" is skipped, "mapname" matches and "x" is returned.
    for (TakeInfoWord(info); *info != '\0'; TakeInfoWord(info)) {
        if (Text_Equal(TakeInfoWord(info).chars, key)) return TakeInfoWord(info);
    }
    return {};
}

void Start(int32_t messageSequence, int32_t commandSequence) {
    // This comes first because the calls below fill parts of the struct. It also leaves `latest`
    // null, which DrawFrame and RunConsoleCommand test for.
    Mem_Fill(&game, 0, sizeof game);
    SystemCall(trap_GetGlconfig, &game.video);
    SystemCall(trap_GetGameState, &game.configstrings);
    SystemCall(trap_AddCommand, WHERE_COMMAND);

    // Reads the configstrings, so the game state must have been fetched by now.
    const text_t map =
        text_t{}.Add("maps/").Add(InfoValue(Game_Configstring(CFG_SERVERINFO), "mapname").chars).Add(".bsp");
    SystemCall(trap_CM_LoadMap, map.chars);
    SystemCall(trap_R_LoadWorldMap, map.chars);

    // The map is loaded before this point because View_Init registers its inline models.
    Feed_Init(messageSequence, commandSequence);
    Draw_Init(game.video);
    View_Init();
    Ornaments_Init();
    Sounds_Init();
}

void DrawFrame(int32_t time, bool isDemo) {
    game.time = time;
    SystemCall(trap_SetUserCmdValue, 0, 1.0f);
    Feed_Update();
    // Everything below reads through game.latest, so nothing is drawn until a snapshot has been
    // accepted.
    if (!game.latest) return;

    // Sets the game.runner that the view, the sounds and the display then read, so it must run
    // before them.
    Predict_Runner(isDemo);
    View_Draw();
    Sounds_Update();
    Display_Draw();
}

void PrintPlace(const char* label, const playerState_t& runner) {
    text_t line;
    line.Add(label);
    for (int i = 0; i < 3; ++i) line.Add(" ").Add(static_cast<int32_t>(runner.origin[i]));
    SystemCall(trap_Print,
               line.Add(" facing ").Add(static_cast<int32_t>(runner.viewangles[ANGLE_YAW])).Add("\n").chars);
}

bool RunConsoleCommand() {
    text_t command;
    SystemCall(trap_Argv, 0, command.chars, sizeof command.chars);
    // False tells the engine that the command was not handled here, which includes "where" before
    // the first snapshot.
    if (!game.latest || !Text_Equal(command.chars, WHERE_COMMAND)) return false;

    PrintPlace("predicted", game.runner);
    PrintPlace("confirmed", game.latest->player);
    SystemCall(trap_Print,
               text_t{}.Add("at ").Add(game.time).Add(", the server at ").Add(game.latest->serverTime).Add("\n").chars);
    return true;
}

}  // namespace

refHandle_t Draw_RegisterShader(const char* name) {
    return SystemCall(trap_R_RegisterShaderNoMip, name);
}

void Draw_SetColor(const vector4_t* color) {
    SystemCall(trap_R_SetColor, color);
}

void Draw_Picture(const area_t& place, const area_t& part, refHandle_t shader) {
    // The engine wants two opposite corners of the picture's part, not a corner and a size, hence
    // the sums.
    SystemCall(trap_R_DrawStretchPic, place.x, place.y, place.width, place.height, part.x, part.y, part.x + part.width,
               part.y + part.height, shader);
}

intptr_t Module_Main(int32_t call, int32_t first, int32_t second, int32_t third) {
    switch (call) {
    case CG_INIT: Start(first, second); break;
    case CG_DRAW_ACTIVE_FRAME: DrawFrame(first, third != 0); break;
    case CG_CONSOLE_COMMAND: return RunConsoleCommand();
    case CG_CROSSHAIR_PLAYER:
    // No client has this number, so the answer means nobody.
    case CG_LAST_ATTACKER: return -1;
    }
    return 0;
}
