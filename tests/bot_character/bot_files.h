// The bot library's behaviour without a map: bot files written into a game directory, and the commands that bots
// would send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/test_core.h"

struct BotFiles {
    TestCore core;

    // Each test starts with an empty library; what it sets up is shut down after it.
    BotFiles();
    ~BotFiles();

    // Below "botfiles".
    void Add(std::string_view name, std::string_view text) const;
};

// The client commands that bots executed since the last call, each as "<client>: <command>".
std::vector<std::string> Test_TakeBotCommands();
