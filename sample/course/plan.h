// The course's measures and materials, which its solid shape and its decoration both go by.
#pragma once

#include "map_writer/scene.h"
#include "shared/rules.h"

constexpr float WALL_THICKNESS = 16;

constexpr bounds_t HALL = {{0, -192, 0}, {512, 192, 256}};
constexpr bounds_t GALLERY_PASSAGE = {{64, -448, 0}, {160, -192, 128}};
constexpr bounds_t GALLERY = {{64, -576, 0}, {512, -448, 128}};
constexpr bounds_t CLIMB = {{512, -96, 16}, {896, 96, 256}};
constexpr bounds_t POOL_HALL = {{896, -256, 0}, {1664, 256, 384}};
constexpr bounds_t BASIN = {{1024, -256, -128}, {1472, 256, 0}};
constexpr bounds_t DOORWAY = {{1664, -64, 0}, {1696, 64, 128}};
constexpr bounds_t FINISH_ROOM = {{1696, -192, 0}, {2208, 192, 256}};

constexpr bounds_t STEP = {{320, -192, 0}, {512, 192, 16}};
constexpr bounds_t RAMP = {{576, -96, 16}, {832, 96, 112}};
constexpr bounds_t LANDING = {{832, -96, 16}, {896, 96, 112}};
constexpr bounds_t LEDGE = {{896, -256, 0}, {1024, 256, 112}};
constexpr bounds_t WATER = {{1024, -256, -128}, {1472, 256, -8}};
constexpr bounds_t SHORE = {{1216, -256, -128}, {1472, 256, 0}};
constexpr bounds_t BANK = {{64, 96, 0}, {304, 192, 96}};

// The portal lies within the door, so that the door touches both areas.
constexpr bounds_t DOOR = {{1672, -64, 0}, {1688, 64, 128}};
constexpr bounds_t DOOR_PORTAL = {{1676, -64, 0}, {1684, 64, 128}};

constexpr vector3_t RUNNER_START = {64, 0, 25};
constexpr bounds_t START_LINE = {{160, -192, 0}, {176, 192, 256}};
constexpr bounds_t FINISH_LINE = {{2080, -192, 0}, {2096, 192, 256}};
constexpr vector3_t FINISH_ITEM = {2144, 0, 16};  // beyond the line, for bots to run to

// Round the corner in the gallery: a pillar that stops runners but nothing else, and a sheet of ice on the floor.
constexpr bounds_t CLIP_PILLAR = {{272, -528, 0}, {304, -496, 128}};
constexpr bounds_t ICE = {{96, -560, 0}, {240, -464, 2}};

// As the sky's shader has it: 236 degrees round, and 52 up.
constexpr vector3_t TOWARDS_SUN = {-0.344f, -0.51f, 0.788f};

constexpr int32_t UNSEEN = SURF_NODRAW | SURF_NONSOLID | SURF_NOLIGHTMAP;

inline const sceneShader_t WALL_SHADER = {"textures/course/wall"};
inline const sceneShader_t FLOOR_SHADER = {"textures/course/floor"};
inline const sceneShader_t CEILING_SHADER = {"textures/course/ceiling"};
inline const sceneShader_t TRACK_SHADER = {"textures/course/track"};
inline const sceneShader_t TILE_SHADER = {"textures/course/tiles"};
inline const sceneShader_t SKY_SHADER = {"textures/course/sky", CONTENTS_SOLID,
                                         SURF_SKY | SURF_NOIMPACT | SURF_NOLIGHTMAP};
inline const sceneShader_t BANK_SHADER = {"textures/course/bank"};
inline const sceneShader_t DOOR_SHADER = {"textures/course/door", CONTENTS_SOLID, SURF_METALSTEPS};
inline const sceneShader_t WATER_SHADER = {"textures/course/water", CONTENTS_WATER | CONTENTS_TRANSLUCENT,
                                           SURF_NONSOLID | SURF_NOLIGHTMAP};
inline const sceneShader_t PORTAL_SHADER = {"textures/course/areaportal", CONTENTS_AREAPORTAL, UNSEEN};
inline const sceneShader_t TRIGGER_SHADER = {"textures/course/trigger", CONTENTS_TRIGGER, UNSEEN};
inline const sceneShader_t CLIP_SHADER = {"textures/course/clip", CONTENTS_PLAYERCLIP, UNSEEN};
inline const sceneShader_t ICE_SHADER = {"textures/course/ice", CONTENTS_SOLID, SURF_SLICK};
