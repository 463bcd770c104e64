// What bots know of a weapon and of what it fires, as the game module receives it.
#pragma once

#include <stdint.h>

#include "base/vector.h"

constexpr int WEAPON_NAME_SIZE = 80;

struct projectileinfo_t {
    char name[WEAPON_NAME_SIZE];
    char model[WEAPON_NAME_SIZE];
    int32_t flags;
    float gravity;
    int32_t damage;
    float radius;
    int32_t visdamage;
    int32_t damagetype;
    int32_t healthinc;
    float push;
    float detonation;
    float bounce;
    float bouncefric;
    float bouncestop;
};
static_assert(sizeof(projectileinfo_t) == 208);

struct weaponinfo_t {
    int32_t validSlot;  // 1 when the configuration defines it
    int32_t number;     // its slot
    char name[WEAPON_NAME_SIZE];
    char model[WEAPON_NAME_SIZE];
    int32_t level;
    int32_t weaponindex;
    int32_t flags;
    char projectile[WEAPON_NAME_SIZE];  // the name of its projectile's description
    int32_t numprojectiles;
    float hspread;
    float vspread;
    float speed;
    float acceleration;
    vector3_t recoil;
    vector3_t offset;
    vector3_t angleoffset;
    float extrazvelocity;
    int32_t ammoamount;
    int32_t ammoindex;
    float activate;  // seconds
    float reload;
    float spinup;
    float spindown;
    projectileinfo_t projectileInfo;
};
static_assert(sizeof(weaponinfo_t) == 552);
