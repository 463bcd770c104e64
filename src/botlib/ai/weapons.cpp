/*
 * Reads weapon and projectile definitions into one table and picks for a bot the weapon that its
 * weights value most. Setup parses the file, links a copy of the named projectile into each
 * defined weapon and keeps the result in weaponConfig, which the weapon states share. Loading a
 * bot's weights looks up the weapon names once and stores the indices in its state, so that
 * choosing needs no search by name. Setup therefore has to come before the loading of weights, and
 * that before choosing.
 */
#include "botlib/ai/weapons.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/scalar.h"
#include "base/text.h"
#include "botlib/ai/state_table.h"
#include "botlib/script/structure.h"
#include "botlib/variables.h"

namespace {

// Must stay the same number as the text below: the text resets the variable while this is
// returned.
constexpr int DEFAULT_INFO_COUNT = 32;
constexpr const char* DEFAULT_INFO_TEXT = "32";

// The game module sets the counts; this keeps it from asking for all memory.
constexpr int MAX_INFO_COUNT = 4096;

constexpr size_t MAX_FILE_NAME = 63;

// Ties a key in the file to the offset and type of a member. The type given here has to match the
// member's own, since the reader gets no more than these to go by.
constexpr fieldDesc_t PROJECTILE_FIELDS[] = {
    {"name", offsetof(projectileinfo_t, name), FIELD_STRING},
    {"model", offsetof(projectileinfo_t, model), FIELD_STRING},
    {"flags", offsetof(projectileinfo_t, flags), FIELD_INT},
    {"gravity", offsetof(projectileinfo_t, gravity), FIELD_FLOAT},
    {"damage", offsetof(projectileinfo_t, damage), FIELD_INT},
    {"radius", offsetof(projectileinfo_t, radius), FIELD_FLOAT},
    {"visdamage", offsetof(projectileinfo_t, visdamage), FIELD_INT},
    {"damagetype", offsetof(projectileinfo_t, damagetype), FIELD_INT},
    {"healthinc", offsetof(projectileinfo_t, healthinc), FIELD_INT},
    {"push", offsetof(projectileinfo_t, push), FIELD_FLOAT},
    {"detonation", offsetof(projectileinfo_t, detonation), FIELD_FLOAT},
    {"bounce", offsetof(projectileinfo_t, bounce), FIELD_FLOAT},
    {"bouncefric", offsetof(projectileinfo_t, bouncefric), FIELD_FLOAT},
    {"bouncestop", offsetof(projectileinfo_t, bouncestop), FIELD_FLOAT},
};
constexpr structDesc_t PROJECTILE_DESCRIPTION = {sizeof(projectileinfo_t), PROJECTILE_FIELDS};

// validSlot and projectileInfo have no entry, as the loader fills them itself after a definition
// has been read.
constexpr fieldDesc_t WEAPON_FIELDS[] = {
    {"number", offsetof(weaponinfo_t, number), FIELD_INT},
    {"name", offsetof(weaponinfo_t, name), FIELD_STRING},
    {"level", offsetof(weaponinfo_t, level), FIELD_INT},
    {"model", offsetof(weaponinfo_t, model), FIELD_STRING},
    {"weaponindex", offsetof(weaponinfo_t, weaponindex), FIELD_INT},
    {"flags", offsetof(weaponinfo_t, flags), FIELD_INT},
    {"projectile", offsetof(weaponinfo_t, projectile), FIELD_STRING},
    {"numprojectiles", offsetof(weaponinfo_t, numprojectiles), FIELD_INT},
    {"hspread", offsetof(weaponinfo_t, hspread), FIELD_FLOAT},
    {"vspread", offsetof(weaponinfo_t, vspread), FIELD_FLOAT},
    {"speed", offsetof(weaponinfo_t, speed), FIELD_FLOAT},
    {"acceleration", offsetof(weaponinfo_t, acceleration), FIELD_FLOAT},
    {"recoil", offsetof(weaponinfo_t, recoil), FIELD_FLOAT | FIELD_ARRAY, 3},
    {"offset", offsetof(weaponinfo_t, offset), FIELD_FLOAT | FIELD_ARRAY, 3},
    {"angleoffset", offsetof(weaponinfo_t, angleoffset), FIELD_FLOAT | FIELD_ARRAY, 3},
    {"extrazvelocity", offsetof(weaponinfo_t, extrazvelocity), FIELD_FLOAT},
    {"ammoamount", offsetof(weaponinfo_t, ammoamount), FIELD_INT},
    {"ammoindex", offsetof(weaponinfo_t, ammoindex), FIELD_INT},
    {"activate", offsetof(weaponinfo_t, activate), FIELD_FLOAT},
    {"reload", offsetof(weaponinfo_t, reload), FIELD_FLOAT},
    {"spinup", offsetof(weaponinfo_t, spinup), FIELD_FLOAT},
    {"spindown", offsetof(weaponinfo_t, spindown), FIELD_FLOAT},
};
constexpr structDesc_t WEAPON_DESCRIPTION = {sizeof(weaponinfo_t), WEAPON_FIELDS};

struct weaponconfig_t {
    std::vector<weaponinfo_t> weapons;  // by number; a slot that no file defines is not valid
    std::vector<projectileinfo_t> projectiles;
};

// The indices point into these very weights and mean nothing for another configuration, so both
// members are replaced together.
struct bot_weaponstate_t {
    weightConfigRef_t weights;
    std::vector<int> weightIndexOfWeapon;  // by weapon number; -1 for a weapon without a weight
};

// Empty until a setup succeeds, and again after a failed setup or a shutdown.
std::optional<weaponconfig_t> weaponConfig;
stateTable_t<bot_weaponstate_t> weaponStates = {"weapon"};

// Reads a table size from a library variable. 0 is accepted and gives an empty table, and 5000
// comes back as 4096. A negative value such as -1 is printed, the variable is put back to its
// default and 32 is returned.
int InfoCount(const char* name) {
    botlib_variable_t& variable = BotLibVarDeclare(name, DEFAULT_INFO_TEXT);
    const int count = Math_FloatToInt(variable.value);
    if (count >= 0) return std::min(count, MAX_INFO_COUNT);

    BotPrint(BOTPRINT_ERROR, "%s = %d\n", name, count);
    BotLibVarAssign(name, DEFAULT_INFO_TEXT);
    return DEFAULT_INFO_COUNT;
}

// Takes one definition after another until no token is left, and stops with false at the first
// that is unknown, malformed or over a limit. The config then holds what was read so far, so the
// caller has to discard it.
bool ReadDefinitions(precompSource_t& source, weaponconfig_t& config, size_t maxProjectiles, const char* fileName) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (token.text == "weaponinfo") {
            weaponinfo_t weapon = {};
            if (!Struct_Read(source, WEAPON_DESCRIPTION, &weapon)) return false;
            // The cast folds two tests into one: -1 becomes 4294967295 and fails like a number
            // past the end. With 32 slots, 0 to 31 pass.
            if (static_cast<uint32_t>(weapon.number) >= config.weapons.size()) {
                BotPrint(BOTPRINT_ERROR, "weapon info number %d out of range in %s\n", weapon.number, fileName);
                return false;
            }
            weapon.validSlot = 1;
            // A number defined twice keeps the later definition, as the whole slot is overwritten.
            config.weapons[weapon.number] = weapon;
        } else if (token.text == "projectileinfo") {
            // Tested before the element is added, so with a limit of 32 it is the 33rd definition
            // that fails.
            if (config.projectiles.size() == maxProjectiles) {
                BotPrint(BOTPRINT_ERROR, "more than %zu projectiles defined in %s\n", maxProjectiles, fileName);
                return false;
            }
            if (!Struct_Read(source, PROJECTILE_DESCRIPTION, &config.projectiles.emplace_back())) return false;
        } else {
            BotPrint(BOTPRINT_ERROR, "unknown definition %s in %s\n", token.text.c_str(), fileName);
            return false;
        }
    }
    return true;
}

// Gives each weapon a copy of its projectile, which may be defined anywhere in the file.
bool LinkProjectiles(weaponconfig_t& config, const char* fileName) {
    for (size_t number = 0; number < config.weapons.size(); ++number) {
        weaponinfo_t& weapon = config.weapons[number];
        // A slot that no definition filled has an empty name, and would fail the whole load
        // without this.
        if (!weapon.validSlot) continue;
        if (weapon.name[0] == '\0') {
            BotPrint(BOTPRINT_ERROR, "weapon %zu has no name in %s\n", number, fileName);
            return false;
        }
        if (weapon.projectile[0] == '\0') {
            BotPrint(BOTPRINT_ERROR, "weapon %s has no projectile in %s\n", weapon.name, fileName);
            return false;
        }
        // When several projectiles share the name, the first in the file is taken.
        const auto projectile = std::ranges::find_if(config.projectiles, [&](const projectileinfo_t& candidate) {
            return Str_FromField(candidate.name) == Str_FromField(weapon.projectile);
        });
        if (projectile == config.projectiles.end()) {
            BotPrint(BOTPRINT_ERROR, "weapon %s uses undefined projectile in %s\n", weapon.name, fileName);
            return false;
        }
        weapon.projectileInfo = *projectile;
    }
    return true;
}

// Gives a config only when both reading and linking succeed. A file without any weapons still
// counts as loaded, with a warning.
std::optional<weaponconfig_t> WeaponConfig_Load(const char* fileName) {
    const int weaponCount = InfoCount("max_weaponinfo");
    const int projectileCount = InfoCount("max_projectileinfo");

    const std::string name{std::string_view{fileName}.substr(0, MAX_FILE_NAME)};
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", name);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", name.c_str());
        return std::nullopt;
    }

    weaponconfig_t config;
    config.weapons.assign(weaponCount, weaponinfo_t{});
    config.projectiles.reserve(projectileCount);
    if (!ReadDefinitions(*source, config, projectileCount, name.c_str()) || !LinkProjectiles(config, name.c_str()))
        return std::nullopt;

    if (std::ranges::none_of(config.weapons, &weaponinfo_t::validSlot))
        BotPrint(BOTPRINT_WARNING, "no weapon info loaded\n");
    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", name.c_str());
    return config;
}

// Gives up this state's share of the weights, which the file cache or other holders may keep
// alive.
void FreeWeights(bot_weaponstate_t& state) {
    state.weights.reset();
    state.weightIndexOfWeapon.clear();
}

}  // namespace

// The old table is replaced even when the load fails. Weapon states are left as they are, so their
// indices fit a new table only after BotLoadWeaponWeights is called again.
botlib_error_t BotSetupWeapons() {
    weaponConfig = WeaponConfig_Load(BotLibVarDeclareString("weaponconfig", "weapons.c"));
    if (weaponConfig) return BOTLIB_ERR_NONE;

    BotPrint(BOTPRINT_FATAL, "couldn't load the weapon config\n");
    return BOTLIB_ERR_WEAPONCONFIG;
}

void BotShutdownWeapons() {
    weaponConfig.reset();
    weaponStates.DestroyAll();
}

int BotCreateWeaponState() {
    return weaponStates.Create();
}

void BotDestroyWeaponState(int handle) {
    weaponStates.Destroy(handle);
}

void BotWeaponStateNoOp(int) {}

// Drops the old weights first, so a failed load leaves the bot with none and BotChooseFightWeapon
// then gives 0. Without a weapon table the weights stay loaded but have no indices, and the call
// has to be repeated after setup.
botlib_error_t BotLoadWeaponWeights(int handle, const char* fileName) {
    bot_weaponstate_t* state = weaponStates.Find(handle);
    if (!state) return BOTLIB_ERR_WEAPONWEIGHTS;

    FreeWeights(*state);
    state->weights = WeightConfig_Load(fileName);
    if (!state->weights) {
        BotPrint(BOTPRINT_FATAL, "couldn't load weapon config %s\n", fileName);
        return BOTLIB_ERR_WEAPONWEIGHTS;
    }
    if (!weaponConfig) return BOTLIB_ERR_WEAPONCONFIG;

    // Undefined slots get an entry too, so that the position in the vector stays equal to the
    // weapon number.
    for (const weaponinfo_t& weapon : weaponConfig->weapons)
        state->weightIndexOfWeapon.push_back(WeightConfig_FindWeight(*state->weights, Str_FromField(weapon.name)));
    return BOTLIB_ERR_NONE;
}

// Keeps the highest weight among the defined weapons. With weights 0, 30, 50 and 50 for numbers 0
// to 3 the answer is 2, because an equal weight does not replace the one before it.
int BotChooseFightWeapon(int handle, botInventory_t inventory) {
    const bot_weaponstate_t* state = weaponStates.Find(handle);
    if (!state || !weaponConfig || !state->weights) return 0;

    int best = 0;
    float bestWeight = 0;
    const std::vector<weaponinfo_t>& weapons = weaponConfig->weapons;
    // Bounded by both sizes, since the table may have been set up again with another count after
    // the indices were made.
    for (size_t number = 0; number < state->weightIndexOfWeapon.size() && number < weapons.size(); ++number) {
        const int index = state->weightIndexOfWeapon[number];
        if (!weapons[number].validSlot || index < 0) continue;
        const float weight = WeightConfig_Evaluate(inventory, *state->weights, index);
        if (weight > bestWeight) {
            bestWeight = weight;
            best = static_cast<int>(number);
        }
    }
    return best;
}

// Number 0 is refused, being what BotChooseFightWeapon gives for no choice. A slot in range that
// no file defined is still copied, with validSlot 0, so the caller has to look at that member.
void BotCopyWeaponInfo(int handle, int weapon, weaponinfo_t& info) {
    if (!weaponConfig) return;
    if (weapon <= 0 || weapon >= std::ssize(weaponConfig->weapons)) {
        BotPrint(BOTPRINT_ERROR, "weapon number out of range\n");
        return;
    }
    if (weaponStates.Find(handle)) info = weaponConfig->weapons[weapon];
}
