/*
 * Sets up the bot library for a test on top of TestCore and shuts it down afterwards. Commands
 * that bots send go to a recorder in place of the usual service, and tests collect them from
 * there. The record is shared by the whole program, so the constructor empties it.
 */
#include "bot_character/bot_files.h"

#include "base/random.h"
#include "base/text.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/weapons.h"
#include "botlib/ai/weights.h"
#include "botlib/services.h"
#include "botlib/variables.h"

namespace {

constexpr int TEST_CLIENTS = 8;

std::vector<std::string> commands;

void RecordCommand(int client, const char* command) {
    commands.push_back(Str_Format("%d: %s", client, command));
}

}  // namespace

BotFiles::BotFiles() {
    bot_services = BotLib_CoreServices();
    bot_services.clientCommand = RecordCommand;
    BotActionSetup(TEST_CLIENTS);
    aas.time = 0;
    commands.clear();
    Rand_SeedShared(1);
}

// The member core is destroyed after this body, so it still exists during the shutdown.
BotFiles::~BotFiles() {
    BotShutdownChat();
    BotShutdownWeapons();
    BotFreeWeightFileList();
    BotFreeAllCharacters();
    BotActionShutdown();
    BotLibVarFreeAll();
    aas.time = 0;
}

void BotFiles::Add(std::string_view name, std::string_view text) const {
    // The precision is needed because a string_view may lack a terminator.
    core.AddFile(Str_Format("botfiles/%.*s", static_cast<int>(name.size()), name.data()), text);
}

std::vector<std::string> Test_TakeBotCommands() {
    return std::exchange(commands, {});
}
