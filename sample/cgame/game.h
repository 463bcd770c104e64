// What the sample's client-game module knows of the game, and the steps of its frame.
#pragma once

#include "abi/cgame.h"
#include "abi/scene.h"
#include "abi/video_config.h"
#include "runtime/module.h"
#include "shared/rules.h"

using enum cgameSyscall_t;

struct clientGame_t {
    video_config_t video;
    gameState_t configstrings;
    int32_t time;  // on the server's clock

    // Other runners are drawn between these two. `latest` is null before the first, and until the second they are one.
    const cgSnapshot_t* previous;
    const cgSnapshot_t* latest;

    playerState_t runner;  // the latest snapshot's, carried on by the commands that the server has yet to run
};

extern clientGame_t game;

inline const char* Game_Configstring(int index) {
    return game.configstrings.text + game.configstrings.offsets[index];
}

// Takes in the snapshots that have arrived, and runs the server's commands that came with them.
void Feed_Init(int32_t messageSequence, int32_t commandSequence);
void Feed_Update();

// Sets game.runner. A demo has no commands, so there it lies between the snapshots.
void Predict_Runner(bool isDemo);

// How far the time has got from the previous snapshot to the latest: 0 to 1.
float Predict_SnapshotShare();

// The scene: the view, the doors, the other runners, and the map's ornaments.
void View_Init();
void View_Draw();
axis_t View_Axes();
refHandle_t View_DoorModel(const entityState_t& door);

void Ornaments_Init();
void Ornaments_AddToScene();

void Sounds_Init();
void Sounds_Update();

// Stopwatch, record, speed and crosshair.
void Display_Draw();
