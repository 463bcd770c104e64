// Small scenes for bots, with the files that the library reads and the entities of a running game.
#pragma once

#include <string>

#include "abi/bot_navigation.h"
#include "navigation/test_world.h"

// Two kinds of items: armour, which comes back after 25 seconds, and health, after 5.
inline constexpr const char* ITEM_CONFIG = R"(
iteminfo "item_armor" { name "Armor" model "models/armor.md3" modelindex 3 respawntime 25
                        mins {-15, -15, -15} maxs {15, 15, 15} }
iteminfo "item_health" { name "Health" modelindex 4 respawntime 5 mins {-15, -15, -15} maxs {15, 15, 15} }
iteminfo "item_quad" { name "Quad" modelindex 5 mins {-15, -15, -15} maxs {15, 15, 15} }
)";

constexpr int ARMOR_MODEL = 3;
constexpr int HEALTH_MODEL = 4;

mapEntity_t Bot_Entity(const char* className, vector3_t origin, sceneKeys_t keys = {});

// Writes the item configuration, and the weights under that name when they are given; then starts the library.
class BotWorld : public TestWorld {
public:
    explicit BotWorld(const mapScene_t& scene, const std::string& weights = {});
    bool Start();

    // A new frame, `seconds` after the last.
    void Frame(float seconds = 0.1f);

    // Updates an entity as the game module does; an item must stay still for two frames before it counts.
    static void UpdateEntity(int number, int type, int model, vector3_t origin);
    static void UpdateItem(int number, int model, vector3_t origin);
};
