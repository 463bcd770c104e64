// The records and numbers of bot navigation that the game module sees.
#pragma once

#include <stdint.h>

#include "base/vector.h"

enum botlib_error_t : int32_t {
    BOTLIB_ERR_NONE,
    BOTLIB_ERR_NOTSETUP,
    BOTLIB_ERR_BADENTITY,
    BOTLIB_ERR_NOAAS,
    BOTLIB_ERR_AASOPEN,
    BOTLIB_ERR_AASIDENT,
    BOTLIB_ERR_AASVERSION,  // also a file that was made for another map
    BOTLIB_ERR_AASLUMP,
    BOTLIB_ERR_INITIALCHATS,
    BOTLIB_ERR_ITEMWEIGHTS,
    BOTLIB_ERR_ITEMCONFIG,
    BOTLIB_ERR_WEAPONWEIGHTS,
    BOTLIB_ERR_WEAPONCONFIG,
};

// How a player fits somewhere.
enum aas_presence_t : int32_t { PRESENCETYPE_NONE = 1, PRESENCETYPE_STAND = 2, PRESENCETYPE_CROUCH = 4 };

constexpr bounds_t STAND_BOX = {{-15, -15, -24}, {15, 15, 32}};
constexpr bounds_t CROUCH_BOX = {{-15, -15, -24}, {15, 15, 8}};

enum areaContents_t : int32_t {
    AREACF_WATER = 0x1,
    AREACF_LAVA = 0x2,
    AREACF_SLIME = 0x4,
    AREACF_CLUSTERPORTAL = 0x8,
    AREACF_FOUNDPORTAL = 0x20,  // made a portal by the library's own search
    AREACF_TELEPORTER = 0x40,
    AREACF_JUMPPAD = 0x80,
    AREACF_NOENTRY = 0x100,
    AREACF_FORCEDPORTAL = 0x200,
    AREACF_NOTTEAM1 = 0x800,
    AREACF_NOTTEAM2 = 0x1000,
};

enum areaFlag_t : int32_t {
    AREAF_GROUNDED = 0x1,
    AREAF_LADDER = 0x2,
    AREAF_LIQUID = 0x4,
    AREAF_DISABLED = 0x8,  // no route leads through it
    AREAF_SPECIAL = 0x10,
    AREAF_WEAPONJUMP = 0x2000,
};

// A reachability's type, below the bits that keep a team off it.
enum travelType_t : int32_t {
    TRAVELTYPE_INVALID = 1,
    TRAVELTYPE_WALK,
    TRAVELTYPE_CROUCH,
    TRAVELTYPE_BARRIERJUMP,
    TRAVELTYPE_JUMP,
    TRAVELTYPE_LADDER,
    TRAVELTYPE_WALKOFFLEDGE,
    TRAVELTYPE_SWIM,
    TRAVELTYPE_WATERJUMP,
    TRAVELTYPE_TELEPORT,
    TRAVELTYPE_ELEVATOR,
    TRAVELTYPE_ROCKETJUMP,
    TRAVELTYPE_BFGJUMP,
    TRAVELTYPE_GRAPPLEHOOK,
    TRAVELTYPE_JUMPPAD = 18,
    TRAVELTYPE_FUNCBOB,

    TRAVELTYPE_MASK = 0xffffff,
    TRAVELTYPE_NOTTEAM1 = 0x1000000,
    TRAVELTYPE_NOTTEAM2 = 0x2000000,
};

struct aas_area_info_t {
    int32_t contents;
    int32_t flags;
    int32_t presenceType;
    int32_t cluster;
    bounds_t bounds;
    vector3_t center;
};
static_assert(sizeof(aas_area_info_t) == 52);

struct aas_box_trace_t {
    int32_t startSolid;
    float fraction;
    vector3_t endPosition;
    int32_t entity;
    int32_t lastArea;  // the last one that it passed
    int32_t area;      // the one that stopped it; 0 for solid space
    int32_t planeNumber;
};
static_assert(sizeof(aas_box_trace_t) == 36);

// Any other kind changes neither an entity's box nor its angles.
enum botSolid_t : int32_t { BOT_SOLID_BOX = 2, BOT_SOLID_MODEL = 3 };

// The entity type of doors and platforms.
constexpr int32_t BOT_ENTITY_MOVER = 4;

// What the library keeps of an entity without looking at it.
struct bot_entity_details_t {
    int32_t groundEntity;
    int32_t solid;  // a botSolid_t
    int32_t modelIndex;
    int32_t modelIndex2;
    int32_t frame;
    int32_t event;
    int32_t eventParameter;
    int32_t powerups;
    int32_t weapon;
    int32_t legsAnimation;
    int32_t torsoAnimation;
};

struct bot_entity_update_t {
    int32_t type;
    int32_t flags;
    vector3_t origin;
    vector3_t angles;
    vector3_t oldOrigin;
    bounds_t box;
    bot_entity_details_t details;
};
static_assert(sizeof(bot_entity_update_t) == 112);

struct aas_entity_info_t {
    int32_t valid;  // it has been updated in this frame
    int32_t type;
    int32_t flags;
    float lastUpdateTime;  // seconds
    float updateInterval;
    int32_t number;
    vector3_t origin;
    vector3_t angles;
    vector3_t oldOrigin;
    vector3_t previousOrigin;  // before the last update
    bounds_t box;
    bot_entity_details_t details;
};
static_assert(sizeof(aas_entity_info_t) == 140);
