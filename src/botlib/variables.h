// The library's own settings, which the game module sets. They are no console variables. Names have no case.
#pragma once

#include <string>
#include <string_view>

// It stays where it is until BotLibVarFreeAll.
struct botlib_variable_t {
    std::string name;
    std::string text;
    float value = 0;
    bool modified = false;
};

// Digits with at most one point. Anything else, a sign too, gives 0.
float BotLibVarParseNumber(std::string_view text);

// A new variable in front of the others, even when one of that name exists: with no text, or with this one.
botlib_variable_t& BotLibVarCreate(std::string_view name);
botlib_variable_t& BotLibVarCreateWithText(std::string_view name, std::string_view text);

// "" and 0 for a variable that does not exist.
const char* BotLibVarText(std::string_view name);
float BotLibVarValueOf(std::string_view name);

// These create a missing variable with the default.
botlib_variable_t& BotLibVarDeclare(std::string_view name, std::string_view defaultText);
const char* BotLibVarDeclareString(std::string_view name, std::string_view defaultText);
float BotLibVarDeclareValue(std::string_view name, std::string_view defaultText);

void BotLibVarAssign(std::string_view name, std::string_view text);
void BotLibVarFreeAll();
