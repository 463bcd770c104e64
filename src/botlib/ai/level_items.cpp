/*
 * Keeps one list of the items that bots can seek. Loading walks the map's entities, matches their
 * class names with the item configuration, and finds for each item the area from which it can be
 * reached. Each update then drops expired items and ties resting game entities to list entries: by
 * entity number first, then by model and place, and otherwise as newly dropped items. The queries
 * hand entries out as numbers, names and goals. Setup must come before loading, since an entry
 * holds only an index into the configuration.
 */
#include "botlib/ai/level_items.h"

#include <algorithm>
#include <vector>

#include "abi/surface.h"
#include "base/scalar.h"
#include "base/text.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reachable_area.h"
#include "botlib/aas/sampling.h"
#include "botlib/ai/map_spots.h"
#include "botlib/log.h"
#include "botlib/variables.h"

namespace {

// LevelItem_IsInGame sorts the other game types by whether they lie below or above this one.
enum gameType_t { GAMETYPE_SINGLE = 2 };

enum itemSpawnFlag_t { SPAWNFLAG_SUSPENDED = 0x1 };

// Below a suspended item, and how far one that was dropped in play is recognised as one of the map's.
constexpr float SUSPENDED_FALL = 32;
// Compared with a squared length: an entity 29 units from an item still matches, and one at 30
// does not.
constexpr float SAME_PLACE_SQUARED = 30 * 30;
constexpr float DROPPED_ITEM_SECONDS = 30;

// While the capacity is 0, before the first load and after shutdown, the pool counts as full.
struct {
    std::optional<itemconfig_t> config;
    std::vector<levelitem_t> items;  // the newest first
    size_t capacity = 0;
    // Dropped items are numbered from here on, so it stays fixed once the loading is over.
    int numLevelItems = 0;  // of the map
    int gameType = 0;
} level;

// With a capacity of 256 it passes at size 255, for the last item, and refuses at 256. Callers
// must ask before AddItem, which has no check of its own.
bool PoolIsFull() {
    if (level.items.size() < level.capacity) return false;
    BotPrint(BOTPRINT_FATAL, "out of level items\n");
    return true;
}

// Inserting at the front shifts the others and may move the storage, so pointers and references
// into the list are void afterwards.
void AddItem(const levelitem_t& item) {
    level.items.insert(level.items.begin(), item);
}

// Number 0 marks an item without an entity. The entity walk ends at 0, so it is not asked for
// here.
levelitem_t* LinkedItem(int entity) {
    const auto found = std::ranges::find(level.items, entity, &levelitem_t::entityNumber);
    return found == level.items.end() ? nullptr : &*found;
}

// Reads the origin and the kind, so both must be set first. It has to run again whenever the
// origin changes.
void PlaceGoal(levelitem_t& item) {
    const reachableSpot_t spot = AAS_BestReachableArea(item.itemOrigin, LevelItem_Info(item).box);
    item.goalArea = spot.area;
    item.goalOrigin = spot.origin;
}

// The area of the jump pad from which a suspended item is reached, or 0 for one that rests on something.
bool FindFloatingArea(const char* className, vector3_t origin, const bounds_t& box, int& jumpPadArea) {
    constexpr int NO_ENTITY = -1;
    // In water no jump pad is needed: the area stays 0, and LoadItem looks for the goal in the
    // usual way.
    if (AAS_WorldPointContents(origin) & CONTENTS_WATER) return true;

    const world_trace_t below = bot_services.traceWorld(origin, box, Vec3_Raised(origin, -SUSPENDED_FALL), NO_ENTITY,
                                                        CONTENTS_SOLID | CONTENTS_PLAYERCLIP);
    // The box met something within the 32 units, so the item has a floor under it.
    if (below.fraction < 1) return true;

    jumpPadArea = AAS_JumpPadAreaForBox(origin, box);
    BotLogPrintf("item %s reachable from jumppad area %d\r\n", className, jumpPadArea);
    return jumpPadArea != 0;
}

// A key that is absent or 0 sets no flag. The weight is written for "item_botroam" alone and
// otherwise keeps the caller's value.
int LevelFlags(int entity, const char* className, float& roamWeight) {
    constexpr std::pair<const char*, int> EXCLUSIONS[] = {
        {"notfree", LIF_NOTFREE}, {"notteam", LIF_NOTTEAM}, {"notsingle", LIF_NOTSINGLE}, {"notbot", LIF_NOTBOT}};
    int flags = 0;
    for (const auto& [key, flag] : EXCLUSIONS) {
        if (AAS_BSPEntityKeyInt(entity, key).value_or(0) != 0) flags |= flag;
    }
    if (Str_Equal(className, "item_botroam")) {
        flags |= LIF_ROAM;
        roamWeight = AAS_BSPEntityKeyFloat(entity, "weight").value_or(0);
    }
    return flags;
}

// False when the pool ran out, which ends the loading.
bool LoadItem(int entity, const char* className) {
    const itemconfig_t& config = *level.config;
    const int spawnFlags = AAS_BSPEntityKeyInt(entity, "spawnflags").value_or(0);
    const auto info = std::ranges::find_if(
        config, [className](const iteminfo_t& kind) { return Str_Equal(kind.classname, className); });
    // True skips just this entity; false would stop the whole loading.
    if (info == config.end()) {
        BotLogPrintf("entity %s unknown item\r\n", className);
        return true;
    }

    std::optional<vector3_t> origin = AAS_BSPEntityKeyVector(entity, "origin");
    if (!origin) {
        BotPrint(BOTPRINT_ERROR, "item %s without origin\n", className);
        return true;
    }

    const bool suspended = spawnFlags & SPAWNFLAG_SUSPENDED;
    int jumpPadArea = 0;
    if (suspended && !FindFloatingArea(className, *origin, info->box, jumpPadArea)) return true;
    // Asked before the number is raised, so that numLevelItems counts only items that are really
    // added.
    if (PoolIsFull()) return false;

    levelitem_t item = {.levelNumber = ++level.numLevelItems, .infoIndex = static_cast<int>(info - config.begin())};
    item.itemFlags = LevelFlags(entity, className, item.roamWeight);
    // A suspended item keeps its place in the air. One that cannot be dropped gets a message and
    // is added all the same.
    if (!suspended && !AAS_DropToGround(*origin, info->box))
        BotPrint(BOTPRINT_MESSAGE, "%s in solid at (%1.1f %1.1f %1.1f)\n", className, origin->x, origin->y, origin->z);

    item.itemOrigin = *origin;
    if (jumpPadArea != 0) {
        item.goalArea = jumpPadArea;
        item.goalOrigin = *origin;
    } else {
        PlaceGoal(item);
        // An item out of reach stays in the list, so that its entity is matched with it and not
        // taken for a dropped one.
        if (item.goalArea == 0)
            BotPrint(BOTPRINT_MESSAGE, "%s not reachable for bots at (%1.1f %1.1f %1.1f)\n", className, origin->x,
                     origin->y, origin->z);
    }
    AddItem(item);
    return true;
}

// Map items have an expiry of 0, which would count as long past without the test of IsDropped().
// If the entity of a forgotten item still lies there, the same update can add it again for another
// 30 seconds.
void ForgetExpiredItems() {
    const float now = AAS_WorldTime();
    std::erase_if(level.items, [now](const levelitem_t& item) { return item.IsDropped() && item.expireTime < now; });
}

// Takes the first free item in range, not the nearest one. Dropped items have an entity from the
// start and are passed over.
bool MatchMapItem(const aas_entity_info_t& entity) {
    for (levelitem_t& item : level.items) {
        if (item.entityNumber != 0 || !LevelItem_IsInGame(item)) continue;
        if (LevelItem_Info(item).modelindex != entity.details.modelIndex) continue;
        if (Vec3_LengthSquared(item.itemOrigin - entity.origin) >= SAME_PLACE_SQUARED) continue;

        item.entityNumber = entity.number;
        // The entity's true place replaces the one worked out while loading; the goal is sought
        // again only when they differ.
        if (item.itemOrigin != entity.origin) {
            item.itemOrigin = entity.origin;
            PlaceGoal(item);
        }
        return true;
    }
    return false;
}

void AddDroppedItem(const aas_entity_info_t& entity) {
    const itemconfig_t& config = *level.config;
    const auto info = std::ranges::find(config, entity.details.modelIndex, &iteminfo_t::modelindex);
    // The order matters: an entity of an unknown model must not cause a message about a full pool.
    if (info == config.end() || PoolIsFull()) return;

    // The entity number keeps this apart from the map's items: with 40 of those, entity 70 becomes
    // item 110.
    levelitem_t item = {.levelNumber = level.numLevelItems + entity.number,
                        .infoIndex = static_cast<int>(info - config.begin()),
                        .itemOrigin = entity.origin,
                        .entityNumber = entity.number};
    PlaceGoal(item);
    // Nothing is linked to the entity then, so the next update considers it afresh.
    if (AAS_IsArea(item.goalArea) && AAS_AreaHasJumpPad(item.goalArea)) return;

    // This is also what makes IsDropped() true.
    item.expireTime = AAS_WorldTime() + DROPPED_ITEM_SECONDS;
    AddItem(item);
}

void UpdateFromEntity(const aas_entity_info_t& entity) {
    if (levelitem_t* item = LinkedItem(entity.number)) {
        if (LevelItem_Info(*item).modelindex == entity.details.modelIndex) {
            if (item->itemOrigin != entity.origin) {
                item->itemOrigin = entity.origin;
                PlaceGoal(*item);
            }
            return;
        }
        // The entity was used again, for something else.
        level.items.erase(level.items.begin() + (item - level.items.data()));
    }
    // Comes here with an entity that has no entry, or whose old entry was just erased.
    if (!MatchMapItem(entity)) AddDroppedItem(entity);
}

}  // namespace

// The game type is read only here, so a change takes effect with the next setup.
botlib_error_t LevelItems_Setup() {
    level.gameType = Math_FloatToInt(BotLibVarDeclareValue("g_gametype", "0"));
    level.config = ItemConfig_Load(BotLibVarDeclareString("itemconfig", "items.c"));
    if (!level.config) {
        BotPrint(BOTPRINT_FATAL, "couldn't load item config\n");
        return BOTLIB_ERR_ITEMCONFIG;
    }
    BotLibVarDeclare("droppedweight", "1000");
    return BOTLIB_ERR_NONE;
}

// The items go together with the configuration that their indices point into.
void LevelItems_Shutdown() {
    level.config.reset();
    level.items = {};
    level.capacity = 0;
    level.numLevelItems = 0;
    MapSpots_Free();
}

const itemconfig_t* LevelItems_Config() {
    return level.config ? &*level.config : nullptr;
}

std::span<const levelitem_t> LevelItems_All() {
    return level.items;
}

const levelitem_t* LevelItems_Find(int number) {
    const auto found = std::ranges::find(level.items, number, &levelitem_t::levelNumber);
    return found == level.items.end() ? nullptr : &*found;
}

// The index is not checked: the item must come from the list, with its configuration still loaded.
const iteminfo_t& LevelItem_Info(const levelitem_t& item) {
    return (*level.config)[item.infoIndex];
}

// Types 0 and 1 heed LIF_NOTFREE, 2 heeds LIF_NOTSINGLE, and 3 and above heed LIF_NOTTEAM.
bool LevelItem_IsInGame(const levelitem_t& item) {
    if (level.gameType == GAMETYPE_SINGLE) return !(item.itemFlags & LIF_NOTSINGLE);
    if (level.gameType < GAMETYPE_SINGLE) return !(item.itemFlags & LIF_NOTFREE);
    return !(item.itemFlags & LIF_NOTTEAM);
}

bool LevelItem_IsForBots(const levelitem_t& item) {
    return LevelItem_IsInGame(item) && !(item.itemFlags & LIF_NOTBOT);
}

// A copy: a goal handed out does not follow the item when it moves later. Its goalNumber leads
// back to the entry through LevelItems_Find.
bot_goal_t LevelItem_Goal(const levelitem_t& item) {
    return {.goalOrigin = item.goalOrigin,
            .goalArea = item.goalArea,
            .box = LevelItem_Info(item).box,
            .entityNumber = item.entityNumber,
            .goalNumber = item.levelNumber,
            .goalFlags = GOALF_ITEM | (item.IsDropped() ? GOALF_DROPPED : 0),
            .itemInfoIndex = item.infoIndex};
}

void BotLoadLevelItems() {
    MapSpots_Load();
    level.items.clear();
    // A negative setting would turn into a huge size, so it is raised to 0, which refuses every
    // item.
    level.capacity = static_cast<size_t>(std::max(Math_FloatToInt(BotLibVarDeclareValue("max_levelitems", "256")), 0));
    level.numLevelItems = 0;
    if (!level.config || !aas.loaded) return;

    for (const iteminfo_t& info : *level.config) {
        // The update skips entities with model 0, so items of such a kind are never matched.
        if (info.modelindex == 0) BotLogPrintf("item %s has modelindex 0\n", info.classname);
    }
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        const char* className = AAS_BSPEntityKeyValue(entity, "classname");
        // With a full pool the items found so far stay, and the count below is not printed.
        if (className && !LoadItem(entity, className)) return;
    }
    BotPrint(BOTPRINT_MESSAGE, "found %d level items\n", level.numLevelItems);
}

void BotUpdateLevelItems() {
    ForgetExpiredItems();
    if (!level.config) return;

    for (int number = AAS_NextValidEntity(0); number != 0; number = AAS_NextValidEntity(number)) {
        if (AAS_EntityType(number) != BOT_ENTITY_ITEM || AAS_EntityModelindex(number) == 0) continue;

        const aas_entity_info_t entity = AAS_EntityInfo(number);
        // An item in flight waits until it rests, so its goal is not sought anew in each frame.
        if (entity.origin == entity.previousOrigin) UpdateFromEntity(entity);
    }
}

const char* BotLevelItemName(int number) {
    if (!level.config) return nullptr;
    const levelitem_t* item = LevelItems_Find(number);
    return item ? LevelItem_Info(*item).name : "";
}

// With items 3, 2 and 1 in the list, -1 gives 3, 3 gives 2, and 1 gives -1. A number that has
// since left the list also gives -1, and then the goal is left alone.
int BotFindLevelItemGoal(int after, const char* name, bot_goal_t& goal) {
    if (!level.config) return -1;

    auto item = level.items.begin();
    if (after >= 0) {
        item = std::ranges::find(level.items, after, &levelitem_t::levelNumber);
        if (item == level.items.end()) return -1;
        ++item;
    }
    for (; item != level.items.end(); ++item) {
        if (!LevelItem_IsForBots(*item) || !Str_EqualNoCase(LevelItem_Info(*item).name, name)) continue;
        goal = LevelItem_Goal(*item);
        return item->levelNumber;
    }
    return -1;
}
