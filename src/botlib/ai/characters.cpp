/*
 * Reads bot characters, numbered lists of values, from script files and answers queries for single
 * values by handle. One table holds the loaded characters and serves as their cache, keyed by file
 * name and skill. BotLoadCharacterAtSkill reads the skills 1, 4 and 5 from files and blends the
 * others from the two neighbours, with gaps filled from the default character. Each successful
 * load gives the caller one reference, to be returned through BotReleaseCharacter. An entry
 * without references may stay cached, but can be evicted when a new one needs its handle.
 */
#include "botlib/ai/characters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/scalar.h"
#include "base/text.h"
#include "botlib/log.h"
#include "botlib/script/source.h"
#include "botlib/variables.h"

namespace {

constexpr int MAX_CHARACTERISTICS = 80;
constexpr int MAX_CHARACTERS = 128;
constexpr float MIN_SKILL = 1;
constexpr float MAX_SKILL = 5;

// The skills that are read from files; the others lie between them.
constexpr float SKILL_EASY = 1;
constexpr float SKILL_HARD = 4;

// Any block of a file.
constexpr int ANY_SKILL = -1;

// Fills the values that another character leaves empty, and stands in for a file without a usable
// block.
constexpr const char* DEFAULT_CHARACTER = "bots/default_c.c";

// Empty, an integer, a float or a string.
using characteristic_t = std::variant<std::monostate, int32_t, float, std::string>;

struct bot_character_t {
    std::array<characteristic_t, MAX_CHARACTERISTICS> characteristics;
    std::string fileName;
    float skillLevel = 0;
    int refCount = 0;
    int releaseTime = 0;  // milliseconds, when the last internal release left it unused
};

// Indexed by handle; 0 is never given out.
std::array<std::unique_ptr<bot_character_t>, MAX_CHARACTERS + 1> characters;

// Asked anew at each load and release, so a change of the variable works at once.
bool CacheOff() {
    return Math_FloatToInt(BotLibVarValueOf("bot_reloadcharacters")) != 0;
}

// Handle 0, the result of a failed load, is refused here too. The table keeps ownership: the
// pointer holds only until the entry is freed or evicted.
bot_character_t* Character_FromHandle(int handle) {
    if (handle < 1 || handle > MAX_CHARACTERS) {
        BotPrint(BOTPRINT_FATAL, "character handle %d out of range\n", handle);
        return nullptr;
    }
    if (!characters[handle]) BotPrint(BOTPRINT_FATAL, "invalid character %d\n", handle);
    return characters[handle].get();
}

// The characteristic, or null with a message.
const characteristic_t* Characteristic(int handle, int index) {
    const bot_character_t* character = Character_FromHandle(handle);
    if (!character) return nullptr;
    if (index < 0 || index >= MAX_CHARACTERISTICS) {
        BotPrint(BOTPRINT_ERROR, "characteristic %d does not exist\n", index);
        return nullptr;
    }
    const characteristic_t& value = character->characteristics[index];
    // An empty slot is an error, unlike a stored 0: neither the file nor the defaults gave a
    // value.
    if (std::holds_alternative<std::monostate>(value)) {
        BotPrint(BOTPRINT_ERROR, "characteristic %d is not initialized\n", index);
        return nullptr;
    }
    return &value;
}

// The handle must hold a character; this is not checked.
void AddReference(int handle) {
    ++characters[handle]->refCount;
}

// Ends a hold taken during loading. Unlike BotReleaseCharacter it never frees, so the block stays
// cached, and it notes the time by which Character_EvictUnused picks its victim.
void ReleaseInternally(int handle) {
    bot_character_t& character = *characters[handle];
    if (--character.refCount == 0) character.releaseTime = bot_services.milliseconds();
}

void Character_Free(int handle) {
    if (Character_FromHandle(handle)) characters[handle].reset();
}

// Reads one pair of index and value. An index may occur only once in a block, so a repeated one is
// refused instead of replacing the first value.
bool ReadCharacteristic(precompSource_t& source, bot_character_t& character, const parseToken_t& indexToken) {
    if (indexToken.type != TOKEN_NUMBER || !(indexToken.subtype & NUMBER_INTEGER))
        return Precomp_SourceError(source, "expected integer index, found %s", indexToken.text.c_str());
    if (indexToken.intValue >= MAX_CHARACTERISTICS)
        return Precomp_SourceError(source, "characteristic index out of range [0, %d]", MAX_CHARACTERISTICS);
    characteristic_t& value = character.characteristics[indexToken.intValue];
    if (!std::holds_alternative<std::monostate>(value))
        return Precomp_SourceError(source, "characteristic %d already initialized", indexToken.intValue);

    parseToken_t token;
    if (!Precomp_ExpectAny(source, token)) return false;
    // The way a number is written fixes its type: 3 is stored as an integer and 3.0 as a float.
    // This matters later, since Interpolated blends only what is a float at the lower skill.
    if (token.type == TOKEN_NUMBER && (token.subtype & NUMBER_FLOAT))
        value = token.floatValue;
    else if (token.type == TOKEN_NUMBER)
        value = static_cast<int32_t>(token.intValue);
    else if (token.type == TOKEN_STRING)
        value = Script_StripDoubleQuotes(token.text);
    else
        return Precomp_SourceError(source, "expected integer, float or string, found %s", token.text.c_str());
    return true;
}

// The caller has already read the opening brace.
bool ReadBlock(precompSource_t& source, bot_character_t& character) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (token.Is(PUNCT_CLOSE_BRACE)) return true;
        if (!ReadCharacteristic(source, character, token)) return false;
    }
    return true;
}

// The block of that skill, or the first for ANY_SKILL. None, without a message, when there is no such block.
std::unique_ptr<bot_character_t> Character_ReadFile(const char* fileName, int skill) {
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", fileName);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", fileName);
        return nullptr;
    }

    auto character = std::make_unique<bot_character_t>();
    character->fileName = fileName;
    for (parseToken_t token; Precomp_ReadToken(*source, token);) {
        // At this level a file is a row of blocks, each "skill", a whole number and braces.
        // Anything else fails the entire read.
        if (token.text != "skill") {
            Precomp_SourceError(*source, "unknown definition %s", token.text.c_str());
            return nullptr;
        }
        if (!Precomp_ExpectType(*source, TOKEN_NUMBER, 0, token)) return nullptr;
        const int blockSkill = static_cast<int>(token.intValue);
        if (!Precomp_ExpectString(*source, "{")) return nullptr;

        // Other blocks are passed over whole, without reading their values. After the wanted block
        // the rest of the file is not read.
        if (skill != ANY_SKILL && blockSkill != skill) {
            if (!Precomp_SkipBlock(*source)) return nullptr;
            continue;
        }
        character->skillLevel = static_cast<float>(blockSkill);
        // A block with an error is dropped altogether, so no half-read character gets into the
        // table.
        return ReadBlock(*source, *character) ? std::move(character) : nullptr;
    }
    return nullptr;
}

// Gives the lowest matching handle, or 0. A negative skill matches any, including blends. The
// tolerance lets a request for 2.505 find a blend made for 2.5, as they differ by only 0.005.
int Character_FindCached(const char* fileName, float skill) {
    for (int handle = 1; handle <= MAX_CHARACTERS; ++handle) {
        const bot_character_t* character = characters[handle].get();
        if (!character || character->fileName != fileName) continue;
        if (skill < 0 || std::abs(character->skillLevel - skill) < 0.01f) return handle;
    }
    return 0;
}

// Empties the handle that has been unused longest and returns it, or 0 if all candidates are in
// use. At time 5000, releases at 1000 and 4000 give ages of 4000 and 1000, so the first one goes.
int Character_EvictUnused() {
    const int now = bot_services.milliseconds();
    int oldest = 0;
    int oldestAge = 0;
    // The last handle is never given up.
    for (int handle = 1; handle < MAX_CHARACTERS; ++handle) {
        const bot_character_t* character = characters[handle].get();
        if (!character || character->refCount > 0) continue;
        const int age = Math_WrapSubtract(now, character->releaseTime);
        // The first candidate is taken whatever its age; otherwise an entry released in this very
        // millisecond, with age 0, could never be chosen.
        if (!oldest || age > oldestAge) {
            oldest = handle;
            oldestAge = age;
        }
    }
    if (oldest) characters[oldest].reset();
    return oldest;
}

// May evict a character, so any handle that is still needed must have a reference before this is
// called. The result is empty but not reserved: a second call without storing gives the same one.
int FreeHandle() {
    for (int handle = 1; handle <= MAX_CHARACTERS; ++handle)
        if (!characters[handle]) return handle;
    return Character_EvictUnused();
}

// Stores what was read in the handle; false when nothing was.
bool Store(int handle, std::unique_ptr<bot_character_t> character) {
    // A failed read stores null, which leaves the handle free for the next attempt.
    characters[handle] = std::move(character);
    return characters[handle] != nullptr;
}

// The message must take a float and then a string. It shows the skill of the block in use, which
// can differ from the one asked for.
int Cached(int handle, const char* message, const char* fileName) {
    BotPrint(BOTPRINT_MESSAGE, message, characters[handle]->skillLevel, fileName);
    return handle;
}

// Tries four sources in turn: the file at this skill, the default at this skill, any block of the
// file, any block of the default. Each is looked for in the cache, unless `reload` is set, and
// then on disk. So a file with only a block for skill 1, asked for 4, yields to the default's
// block for 4 if there is one. The result carries no reference; the caller must add one before
// anything else asks for a handle.
int Character_LoadCached(const char* fileName, float skill, bool reload) {
    const int handle = FreeHandle();
    if (!handle) return 0;

    // Blocks have whole skills, and the callers pass just 1, 4 or 5, so rounding loses nothing.
    const int rounded = static_cast<int>(std::lround(skill));
    int found = 0;
    // Handle 0 is never given out, so the assigned result doubles as the test. On a hit the handle
    // taken above simply stays empty.
    if (!reload && (found = Character_FindCached(fileName, skill))) {
        BotPrint(BOTPRINT_MESSAGE, "loaded cached skill %f from %s\n", skill, fileName);
        return found;
    }
    if (Store(handle, Character_ReadFile(fileName, rounded))) {
        BotPrint(BOTPRINT_MESSAGE, "loaded skill %d from %s\n", rounded, fileName);
        return handle;
    }
    BotPrint(BOTPRINT_WARNING, "couldn't find skill %d in %s\n", rounded, fileName);
    if (!reload && (found = Character_FindCached(DEFAULT_CHARACTER, skill))) {
        BotPrint(BOTPRINT_MESSAGE, "loaded cached default skill %d from %s\n", rounded, fileName);
        return found;
    }
    if (Store(handle, Character_ReadFile(DEFAULT_CHARACTER, rounded))) {
        BotPrint(BOTPRINT_MESSAGE, "loaded default skill %d from %s\n", rounded, fileName);
        return handle;
    }
    if (!reload && (found = Character_FindCached(fileName, ANY_SKILL)))
        return Cached(found, "loaded cached skill %f from %s\n", fileName);
    if (Store(handle, Character_ReadFile(fileName, ANY_SKILL)))
        return Cached(handle, "loaded skill %f from %s\n", fileName);
    if (!reload && (found = Character_FindCached(DEFAULT_CHARACTER, ANY_SKILL)))
        return Cached(found, "loaded cached default skill %f from %s\n", fileName);
    if (Store(handle, Character_ReadFile(DEFAULT_CHARACTER, ANY_SKILL)))
        return Cached(handle, "loaded default skill %f from %s\n", fileName);

    BotPrint(BOTPRINT_WARNING, "couldn't load any skill from %s\n", fileName);
    return 0;
}

// Changes the character in the table, so later cache hits get the filled values too. A value
// already present stays, even if the default has another type.
void Character_FillDefaults(bot_character_t& character, const bot_character_t& defaults) {
    for (int i = 0; i < MAX_CHARACTERISTICS; ++i) {
        characteristic_t& value = character.characteristics[i];
        if (std::holds_alternative<std::monostate>(value)) value = defaults.characteristics[i];
    }
}

int Character_LoadWithDefaults(const char* fileName, float skill) {
    const int defaults = Character_LoadCached(DEFAULT_CHARACTER, skill, false);
    // Without this reference, the next load could evict the defaults to make room before they are
    // copied.
    if (defaults) AddReference(defaults);
    const int character = Character_LoadCached(fileName, skill, CacheOff());
    if (character) AddReference(character);

    // If the defaults could not be loaded, the character is used with its gaps. If the file itself
    // fell back to the default, both may be the same entry, and filling changes nothing.
    if (defaults && character) Character_FillDefaults(*characters[character], *characters[defaults]);
    if (defaults) ReleaseInternally(defaults);
    return character;
}

std::optional<float> AsFloat(const characteristic_t& value) {
    if (const auto* whole = std::get_if<int32_t>(&value)) return static_cast<float>(*whole);
    if (const auto* real = std::get_if<float>(&value)) return *real;
    return std::nullopt;
}

// The type at the lower skill decides. A float is blended: 0.2 and 0.8 with t = 0.5 give 0.5.
// Integers, strings and empty slots are taken from the lower skill as they are. A float whose
// counterpart is a string or empty becomes empty, and reading it later reports it as not
// initialized.
characteristic_t Interpolated(const characteristic_t& low, const characteristic_t& high, float t) {
    const auto* lowFloat = std::get_if<float>(&low);
    if (!lowFloat) return low;
    const std::optional<float> highFloat = AsFloat(high);
    if (!highFloat) return std::monostate{};
    return *lowFloat + t * (*highFloat - *lowFloat);
}

// Writes the character in the layout of a file's block, leaving out empty slots. A slot holds one
// type at a time, so no more than one of the three tests prints.
void Character_Dump(const bot_character_t& character) {
    BotLogPrintf("%s\n", character.fileName.c_str());
    BotLogPrintf("skill %.1f\n", character.skillLevel);
    BotLogPrintf("{\n");
    for (int i = 0; i < MAX_CHARACTERISTICS; ++i) {
        const characteristic_t& value = character.characteristics[i];
        if (const auto* whole = std::get_if<int32_t>(&value)) BotLogPrintf(" %4d %d\n", i, *whole);
        if (const auto* real = std::get_if<float>(&value)) BotLogPrintf(" %4d %f\n", i, *real);
        if (const auto* text = std::get_if<std::string>(&value)) BotLogPrintf(" %4d %s\n", i, text->c_str());
    }
    BotLogPrintf("}\n");
}

// Both handles must be referenced by the caller, since finding a handle for the result may evict
// unused entries. The result itself has no reference yet.
int Character_Interpolate(int handle1, int handle2, float skill) {
    if (!Character_FromHandle(handle1) || !Character_FromHandle(handle2)) return 0;
    const int handle = FreeHandle();
    if (!handle) return 0;

    const bot_character_t& low = *characters[handle1];
    const bot_character_t& high = *characters[handle2];
    auto character = std::make_unique<bot_character_t>();
    // If the lower block came from the default file, the blend is cached under that name and not
    // under the one asked for.
    character->fileName = low.fileName;
    character->skillLevel = skill;
    // Both may have fallen back to the same block, and then there is nothing to interpolate.
    const float span = high.skillLevel - low.skillLevel;
    // For skill 2.5 between 1 and 4 this is 1.5 / 3 = 0.5.
    const float t = span != 0 ? (skill - low.skillLevel) / span : 0;
    for (int i = 0; i < MAX_CHARACTERISTICS; ++i)
        character->characteristics[i] = Interpolated(low.characteristics[i], high.characteristics[i], t);
    characters[handle] = std::move(character);
    return handle;
}

}  // namespace

int BotLoadCharacterAtSkill(const char* fileName, float skill) {
    // Brings the skill into 1 to 5: 0 becomes 1 and 9 becomes 5. A NaN fails the comparison and
    // becomes 1 as well.
    skill = skill > MIN_SKILL ? std::min(skill, MAX_SKILL) : MIN_SKILL;
    if (skill == SKILL_EASY || skill == SKILL_HARD || skill == MAX_SKILL)
        return Character_LoadWithDefaults(fileName, skill);

    // Finds blends made earlier, and saves loading both neighbours.
    if (const int cached = Character_FindCached(fileName, skill)) {
        BotPrint(BOTPRINT_MESSAGE, "loaded cached skill %f from %s\n", skill, fileName);
        AddReference(cached);
        return cached;
    }

    // Picks the neighbours: 2.5 lies between 1 and 4, and 4.5 between 4 and 5.
    const bool belowHard = skill < SKILL_HARD;
    const int low = Character_LoadWithDefaults(fileName, belowHard ? SKILL_EASY : SKILL_HARD);
    if (!low) return 0;
    const int high = Character_LoadWithDefaults(fileName, belowHard ? SKILL_HARD : MAX_SKILL);
    // The lower character then serves unblended and passes its reference on to the caller.
    if (!high) return low;

    const int blended = Character_Interpolate(low, high, skill);
    // The two were held only for the blend. They stay in the table, so another skill between them
    // can use them again.
    ReleaseInternally(low);
    ReleaseInternally(high);
    if (!blended) return 0;
    AddReference(blended);
    Character_Dump(*characters[blended]);
    return blended;
}

// Loads that hit the cache share one handle, so the character goes only with the last reference,
// and only if caching is off. The count stops at 0, however often this is called.
void BotReleaseCharacter(int handle) {
    bot_character_t* character = Character_FromHandle(handle);
    if (!character) return;
    if (character->refCount > 0) --character->refCount;
    if (character->refCount == 0 && CacheOff()) Character_Free(handle);
}

// Gives 0 on any failure, after a message, so the result alone does not tell a missing value from
// a real 0. Text is not converted.
float BotCharacteristicAsFloat(int handle, int index) {
    const characteristic_t* value = Characteristic(handle, index);
    if (!value) return 0;
    if (const std::optional<float> real = AsFloat(*value)) return *real;
    BotPrint(BOTPRINT_ERROR, "characteristic %d is not a float\n", index);
    return 0;
}

float BotCharacteristicClampedFloat(int handle, int index, float min, float max) {
    // Tested first so that a bad handle gives a plain 0. A missing characteristic also reads as 0,
    // but is then clamped: between 0.2 and 1 it gives 0.2.
    if (!Character_FromHandle(handle)) return 0;
    // std::clamp is undefined when the lower bound exceeds the upper one.
    if (min > max) {
        BotPrint(BOTPRINT_ERROR, "cannot bound characteristic %d between %f and %f\n", index, min, max);
        return 0;
    }
    return std::clamp(BotCharacteristicAsFloat(handle, index), min, max);
}

// A float is converted, but a string is refused with a message and gives 0.
int BotCharacteristicAsInteger(int handle, int index) {
    const characteristic_t* value = Characteristic(handle, index);
    if (!value) return 0;
    if (const auto* whole = std::get_if<int32_t>(value)) return *whole;
    if (const auto* real = std::get_if<float>(value)) return Math_FloatToInt(*real);
    BotPrint(BOTPRINT_ERROR, "characteristic %d is not an integer\n", index);
    return 0;
}

// As with floats, a bad handle gives 0 even when that is outside the bounds.
int BotCharacteristicClampedInteger(int handle, int index, int min, int max) {
    if (!Character_FromHandle(handle)) return 0;
    if (min > max) {
        BotPrint(BOTPRINT_ERROR, "cannot bound characteristic %d between %d and %d\n", index, min, max);
        return 0;
    }
    return std::clamp(BotCharacteristicAsInteger(handle, index), min, max);
}

// On failure the buffer is left as it was, so the caller has to give it a sensible content
// beforehand.
void BotCharacteristicAsString(int handle, int index, std::span<char> buffer) {
    const characteristic_t* value = Characteristic(handle, index);
    if (!value) return;
    const auto* text = std::get_if<std::string>(value);
    if (!text) {
        BotPrint(BOTPRINT_ERROR, "characteristic %d is not a string\n", index);
        return;
    }
    if (!buffer.empty()) Y_strncpyz(buffer, *text);
}

// Reference counts are ignored here: every handle still held becomes invalid.
void BotFreeAllCharacters() {
    characters = {};
}
