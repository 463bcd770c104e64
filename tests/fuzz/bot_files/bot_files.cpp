// The first byte says which bot file the rest of the input is; the rest is also a line that every bot hears.
#include <array>
#include <string>

#include "base/bytes.h"
#include "base/text.h"
#include "bot_character/bot_files.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/chat_text.h"
#include "botlib/ai/weapons.h"
#include "botlib/ai/weights.h"
#include "botlib/variables.h"
#include "fuzz/fuzzer.h"

namespace {

// A kind is the first byte of an input and also the index into SOUND_FILES and FILE_NAMES, so all
// three must keep one order. A new kind goes before KIND_COUNT with an entry in both arrays: a
// missing one would compile, as an empty text or a null name.
enum fileKind_t : uint8_t {
    KIND_WEIGHTS,
    KIND_CHARACTER,
    KIND_WEAPONS,
    KIND_SYNONYMS,
    KIND_RANDOM_STRINGS,
    KIND_MATCH_TEMPLATES,
    KIND_REPLY_CHATS,
    KIND_INITIAL_CHATS,
    KIND_COUNT
};

// Sound files for all kinds; the input takes the place of one.
constexpr std::array<std::string_view, KIND_COUNT> SOUND_FILES = {
    "weight \"Blaster\" switch (1) { case 2: return balance(5, 1, 9); default: switch (2) { case 1: return 3; "
    "default: return -1; } }\nweight \"Cannon\" return 7;",
    "skill 1 { 0 \"one\" 1 1 2 1.5 }\nskill 4 { 1 4 2 4.5 3 \"four\" }\nskill 5 { 2 5.5 }",
    "projectileinfo { name \"bolt\" damage 10 }\nweaponinfo { number 1 name \"Blaster\" projectile \"bolt\" "
    "recoil {1, 2, 3} }\nweaponinfo { number 2 name \"Cannon\" projectile \"bolt\" }",
    "1 { [(\"you\", 1), (\"u\", 1)] 2 { [(\"hello\", 2), (\"hi\", 1), (\"hey\", 0)] } }",
    "self = { \"the bot\"; }\nloop = { loop; }\ngreeting = { \"hello\", self; \"hey\"; }",
    "1 { 0, \" says \", 1 = (3, 4); \"hello\" | \"hi\", 0 = (5, 0); 0, \" is \" | \" was \", 1, \"!\" = (1, 2); }",
    "[&name, \"hello\"] = 3 { \"hello to u too\", 0; }\n[!name, <\"ann\", \"bob\">, female] = 2 { greeting; }\n"
    "[(\"I am \", 0), \"you\"] = 4 { \"nice to meet you, \", 0, \", I am \", self; }",
    "chat \"fuzz\" { type \"greeting\" { \"one\", self; \"two\", 0; } type \"loop\" { loop; } }\nchat \"other\" { }",
};

// In the order of fileKind_t. The weights, character and initial chat names are passed to the
// loaders below; the other five are only added as files, so they must match the names that the
// setup calls look up themselves.
constexpr std::array<const char*, KIND_COUNT> FILE_NAMES = {
    "fuzz_w.c", "bots/fuzz_c.c", "weapons.c", "syn.c", "rnd.c", "match.c", "rchat.c", "bots/fuzz_t.c",
};

// Built on the first call and kept for all runs; Fuzz_Run puts new contents under the same names
// each time.
const BotFiles& Files() {
    static const BotFiles files;
    return files;
}

void UseWeights() {
    const weightConfigRef_t weights = WeightConfig_Load(FILE_NAMES[KIND_WEIGHTS]);
    if (!weights) return;
    // The sound weights switch on slots 1 and 2, which hold 2 and 1 here, the same numbers as
    // their cases, so the lookup is tried right at a boundary.
    const std::array<int32_t, 4> inventory = {0, 2, 1, 5};
    for (int i = 0; i < WeightConfig_WeightCount(*weights); ++i) {
        WeightConfig_Evaluate(inventory, *weights, i);
        WeightConfig_EvaluateRandom(inventory, *weights, i);
    }
    // These come after the loop because they change weights. Interbreeding gets one configuration
    // in all three places, so its source and its target are the same object.
    WeightConfig_Mutate(*weights);
    WeightConfig_Interbreed(*weights, *weights, *weights);
}

void UseCharacter() {
    // The sound file has skills 1, 4 and 5: the first value hits one exactly, 2.5 lies between 1
    // and 4, and 4.5 between 4 and 5.
    for (const float skill : {1.0f, 2.5f, 4.5f}) {
        const int handle = BotLoadCharacterAtSkill(FILE_NAMES[KIND_CHARACTER], skill);
        if (!handle) continue;
        std::array<char, 16> text;
        // The sound file sets only indexes 0 to 3, and each index is asked for as all three types,
        // so missing values and values of another type are covered too. The 16-byte text makes
        // longer strings meet its end.
        for (int index = 0; index < 81; ++index) {
            BotCharacteristicClampedFloat(handle, index, -1, 1);
            BotCharacteristicClampedInteger(handle, index, -1, 1);
            BotCharacteristicAsString(handle, index, text);
        }
        BotReleaseCharacter(handle);
    }
}

void UseWeapons() {
    if (BotSetupWeapons() != BOTLIB_ERR_NONE) return;
    const int state = BotCreateWeaponState();
    BotLoadWeaponWeights(state, FILE_NAMES[KIND_WEIGHTS]);
    const std::array<int32_t, 4> inventory = {1, 3, 0, 2};
    weaponinfo_t info = {};
    // The choice is passed on unchecked, so whatever stands for no weapon reaches the copy as
    // well.
    BotCopyWeaponInfo(state, BotChooseFightWeapon(state, inventory), info);
}

// Takes one line through the chat of a single bot: it is stored as a console message, matched,
// answered, and normalized. The name, gender and initial chats are set first, so that they are in
// place when chats are picked.
void Hear(std::string_view line) {
    // The view has no closing zero, and the calls below take C strings. They see the line only up
    // to its first zero byte, if it has one.
    const std::string heard{line};
    const int state = BotCreateChatState();
    BotSetChatNameAndClient(state, "ann", 0);
    BotSetChatGender(state, GENDER_FEMALE);
    BotLoadInitialChats(state, FILE_NAMES[KIND_INITIAL_CHATS], "fuzz");
    BotAppendConsoleMessage(state, 1, heard.c_str());

    bot_match_t match = {};
    std::array<char, MAX_MESSAGE_SIZE> text = {};
    // Variables are read only after a match, which is what fills them in. All are asked for,
    // including those that the matched template does not set.
    if (BotMatchMessage(heard.c_str(), match, ~0)) {
        for (int variable = 0; variable < MAX_MATCH_VARIABLES; ++variable) BotMatchVariable(match, variable, text);
    }
    const chatVariables_t variables = {heard.c_str(), "bob", nullptr, heard.c_str()};
    BotPickReplyChat(state, heard.c_str(), ~0, ~0, variables);
    // Takes the reply out before the greeting is picked, so that each of the two messages is used:
    // the reply is copied to text, the greeting is sent.
    BotTakeChatMessage(state, text);
    BotPickInitialChat(state, "greeting", ~0, variables);
    BotSendChatMessage(state, 1, CHATSEND_TELL);

    std::array<char, MAX_MESSAGE_SIZE> normal = {};
    // The synonyms are replaced in place, so they work on a bounded copy, and the line itself
    // stays as it was for the search below.
    Y_strncpyz(normal, heard);
    BotNormalizeSynonyms(normal, ~0);
    BotCollapseWhiteSpace(normal.data());
    BotFindSubstring(heard.c_str(), normal.data(), false);
    BotDestroyChatState(state);
}

// Drops what the run loaded, so that the next one parses its own files and does not find these,
// and empties the recorded commands and output.
void Reset() {
    BotShutdownChat();
    BotShutdownWeapons();
    BotFreeWeightFileList();
    BotFreeAllCharacters();
    Test_TakeBotCommands();
    Test_TakeOutput();
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t kind = 0; kind < KIND_COUNT; ++kind) {
        std::vector<uint8_t>& seed = seeds.emplace_back(1, kind);
        seed.insert(seed.end(), SOUND_FILES[kind].begin(), SOUND_FILES[kind].end());
    }
    for (const std::string_view line : {"ann says hello you", "I am bob", "hello ann, u there?"}) {
        // KIND_COUNT matches no file, so all files stay sound and the line is only heard.
        std::vector<uint8_t>& seed = seeds.emplace_back(1, KIND_COUNT);
        seed.insert(seed.end(), line.begin(), line.end());
    }
    return seeds;
}

void Fuzz_Run(std::span<const uint8_t> input) {
    if (input.empty()) return;
    const BotFiles& files = Files();
    const uint8_t kind = input[0];
    const std::string_view text = Bytes_AsText(input.subspan(1));
    // With a first byte of 2, the text becomes weapons.c and the other seven files are sound; a
    // byte of 8 or more replaces none.
    for (uint8_t file = 0; file < KIND_COUNT; ++file)
        files.Add(FILE_NAMES[file], file == kind ? text : SOUND_FILES[file]);
    files.Add("bots/default_c.c", SOUND_FILES[KIND_CHARACTER]);

    UseWeights();
    UseCharacter();
    UseWeapons();
    // Has to follow the files added above and precede Hear, which needs the chat data.
    BotSetupChat();
    Hear(text);
    Reset();
}
