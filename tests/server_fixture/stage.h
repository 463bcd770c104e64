// What the tests know of their game module and its map.
#pragma once

#include "abi/entity.h"

// The hall and the yard are joined by a passage with an area portal; the vault has no way in.
constexpr bounds_t STAGE_HALL = {{-256, -256, -64}, {256, 256, 128}};
constexpr bounds_t STAGE_PASSAGE = {{256, -64, -64}, {384, 64, 128}};
constexpr bounds_t STAGE_YARD = {{384, -256, -64}, {896, 256, 128}};
constexpr bounds_t STAGE_VAULT = {{-256, 512, -64}, {256, 1024, 128}};

// The module makes as many movers as stage_movers says, numbered from here.
constexpr int STAGE_FIRST_MOVER = MAX_CLIENTS;

// Each crosses the hall, and leaves it for the vault for every third stretch of time.
constexpr vector3_t Stage_MoverPosition(int number, int time) {
    const bool inVault = (time / 256 + number) % 3 == 0;
    return {static_cast<float>((time + number * 37) % 800 - 400) / 2,
            static_cast<float>(number % 400 - 200 + (inVault ? 768 : 0)), 0};
}
