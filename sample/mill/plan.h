// The mill's measures and materials, which its solid shape, its movers and its decoration all go by.
//
// It runs along +x: a yard with the start line, a door, a hall with a ladder up to a balcony, a pit that a bobbing
// platform crosses, a teleporter down into a cistern that is swum through under a wall and climbed out of, a lift
// up to a shelf, and a jump pad up into the room with the finish line. Each of them is the only way on.
#pragma once

#include "map_writer/scene.h"
#include "shared/rules.h"

constexpr float WALL_THICKNESS = 16;

constexpr bounds_t YARD = {{0, -128, 0}, {384, 128, 256}};
constexpr bounds_t DOORWAY = {{384, -64, 0}, {416, 64, 128}};
constexpr bounds_t LADDER_HALL = {{416, -128, 0}, {768, 128, 384}};
constexpr bounds_t BRIDGE_HALL = {{768, -128, 0}, {1280, 128, 384}};
constexpr bounds_t ALCOVE = {{1280, -64, 160}, {1408, 64, 320}};
constexpr bounds_t CISTERN_ENTRY = {{1440, -192, 0}, {1712, 192, 512}};
constexpr bounds_t CISTERN_EXIT = {{1728, -192, 0}, {2176, 192, 512}};
constexpr bounds_t BASIN = {{1568, -192, -192}, {1888, 192, 0}};
constexpr bounds_t LIFT_PIT = {{1952, -48, -16}, {2048, 48, 0}};
constexpr bounds_t LOFT = {{2176, -192, 352}, {2560, 192, 608}};

// The door, with its portal inside it so that it touches both areas.
constexpr bounds_t DOOR = {{392, -64, 0}, {408, 64, 128}};
constexpr bounds_t DOOR_PORTAL = {{396, -64, 0}, {404, 64, 128}};

// The ladder stands against the balcony's front, and another leads out of the pit to the near ledge.
constexpr bounds_t BALCONY = {{640, -128, 0}, {768, 128, 160}};
constexpr bounds_t LADDER = {{634, -32, 0}, {640, 32, 160}};
constexpr bounds_t NEAR_LEDGE = {{768, -128, 0}, {832, 128, 160}};
constexpr bounds_t FAR_LEDGE = {{1216, -128, 0}, {1280, 128, 160}};
constexpr bounds_t PIT_LADDER = {{832, -32, 0}, {838, 32, 160}};

// The platform as it is built, halfway across the pit. It swings `BOB_REACH` either way along x, so that at each end
// it meets a ledge, and goes there and back in `BOB_PERIOD_MSEC`.
constexpr bounds_t BOBBER = {{976, -48, 144}, {1072, 48, 160}};
constexpr float BOB_REACH = 144;
constexpr int BOB_PERIOD_MSEC = 8000;

constexpr bounds_t TELEPORTER = {{1344, -64, 160}, {1408, 64, 288}};
constexpr vector3_t ARRIVAL = {1488, 0, 25};

// A wall parts the cistern down to below the water, which one swims under. The water stands a little above the
// floor on both sides, so that a swimmer steps out onto the far one.
constexpr bounds_t WATER = {{1568, -192, -192}, {1888, 192, 16}};
constexpr bounds_t DIVIDER = {{1712, -192, -96}, {1728, 192, 0}};

// The lift as it is built, at the top, level with the shelf. It starts `LIFT_TRAVEL` lower, level with the floor.
constexpr bounds_t SHELF = {{2048, -192, 0}, {2176, 192, 192}};
constexpr bounds_t LIFT = {{1952, -48, 176}, {2048, 48, 192}};
constexpr float LIFT_TRAVEL = 192;

// The pad throws a runner so that the top of its flight is `APEX`, above the lip of the loft.
constexpr bounds_t JUMP_PAD = {{2080, -32, 192}, {2144, 32, 224}};
constexpr vector3_t APEX = {2192, 0, 440};

constexpr vector3_t RUNNER_START = {48, 0, 25};
constexpr bounds_t START_LINE = {{96, -128, 0}, {112, 128, 256}};
constexpr bounds_t FINISH_LINE = {{2432, -192, 352}, {2448, 192, 608}};
constexpr vector3_t FINISH_ITEM = {2496, 0, 368};  // beyond the line, for bots to run to

// A lamp that swings `LAMP_REACH` either way along y in front of the yard's far wall, round once in
// `LAMP_PERIOD_MSEC`; and three water wheels in a row across the cistern, each written as another kind of model.
constexpr vector3_t SWINGING_LAMP = {352, 0, 176};
constexpr float LAMP_REACH = 96;
constexpr int LAMP_PERIOD_MSEC = 4000;
constexpr vector3_t WHEEL_ROW = {1650, 0, 120};

// Beside the door in the yard's far wall: on its right a screen that plays a clip, and on its left a window onto
// what a camera close in front of the screen sees. The screen is the larger, so that the window shows only it: what
// the window shows is a little larger than itself, by the camera's distance over the eye's, and shifted by the eye's
// offset scaled the same, so the camera stands only a unit off the screen.
constexpr bounds_t SCREEN = {{383, -124, 40}, {384, -68, 152}};
constexpr bounds_t WINDOW = {{383, 76, 56}, {384, 116, 136}};
constexpr vector3_t CAMERA = {SCREEN.mins.x - 1, (SCREEN.mins.y + SCREEN.maxs.y) / 2,
                              (SCREEN.mins.z + SCREEN.maxs.z) / 2};

constexpr int32_t UNSEEN = SURF_NODRAW | SURF_NONSOLID | SURF_NOLIGHTMAP;

inline const sceneShader_t WALL_SHADER = {"textures/course/wall"};
inline const sceneShader_t FLOOR_SHADER = {"textures/course/floor"};
inline const sceneShader_t CEILING_SHADER = {"textures/course/ceiling"};
inline const sceneShader_t TRACK_SHADER = {"textures/course/track"};
inline const sceneShader_t TILE_SHADER = {"textures/course/tiles"};
inline const sceneShader_t LADDER_SHADER = {"textures/course/beam", CONTENTS_SOLID, SURF_LADDER};
inline const sceneShader_t DOOR_SHADER = {"textures/course/door", CONTENTS_SOLID, SURF_METALSTEPS};
inline const sceneShader_t MOVER_SHADER = {"textures/course/bronze", CONTENTS_SOLID, SURF_METALSTEPS};
inline const sceneShader_t WATER_SHADER = {"textures/course/water", CONTENTS_WATER | CONTENTS_TRANSLUCENT,
                                           SURF_NONSOLID | SURF_NOLIGHTMAP};
inline const sceneShader_t PORTAL_SHADER = {"textures/course/areaportal", CONTENTS_AREAPORTAL, UNSEEN};
inline const sceneShader_t SCREEN_SHADER = {"textures/mill/screen", CONTENTS_SOLID, SURF_NOLIGHTMAP | SURF_NODLIGHT};
inline const sceneShader_t WINDOW_SHADER = {"textures/mill/window", CONTENTS_SOLID, SURF_NOLIGHTMAP | SURF_NODLIGHT};
inline const sceneShader_t TRIGGER_SHADER = {"textures/course/trigger", CONTENTS_TRIGGER, UNSEEN};
inline const sceneShader_t GATE_SHADER = {"textures/mill/gate", CONTENTS_TRANSLUCENT, SURF_NOLIGHTMAP | SURF_NODLIGHT};
inline const sceneShader_t PAD_SHADER = {"textures/mill/pad", CONTENTS_TRANSLUCENT};
