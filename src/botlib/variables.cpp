/*
 * Keeps the settings in one linked list, searched from the front, so the newer of two variables
 * with one name hides the older. Nodes do not move when others are added, which keeps the
 * references handed out valid until the list is cleared. Text and number are set together through
 * Made.
 */
#include "botlib/variables.h"

#include <forward_list>

#include "base/text.h"

namespace {

std::forward_list<botlib_variable_t> variables;

botlib_variable_t* Find(std::string_view name) {
    for (botlib_variable_t& variable : variables) {
        if (Str_EqualNoCase(variable.name, name)) return &variable;
    }
    return nullptr;
}

botlib_variable_t Made(std::string_view name, std::string_view text) {
    return {std::string{name}, std::string{text}, BotLibVarParseNumber(text), true};
}

}  // namespace

// For "12.5" the value goes 1, 12, and the 5 then adds 5/10. A second point finds the divisor set,
// fails the digit test and gives 0. Empty text gives 0 too.
float BotLibVarParseNumber(std::string_view text) {
    float value = 0;
    float divisor = 0;  // not 0 behind the point
    for (const char c : text) {
        const auto digit = static_cast<float>(c - '0');
        if (c == '.' && divisor == 0) {
            divisor = 1;
        } else if (!Char_IsDigit(c)) {
            return 0;
        } else if (divisor == 0) {
            value = static_cast<float>(value * 10.0 + digit);
        } else {
            value += digit / (divisor *= 10);
        }
    }
    return value;
}

botlib_variable_t& BotLibVarCreate(std::string_view name) {
    return variables.emplace_front(botlib_variable_t{.name = std::string{name}});
}

botlib_variable_t& BotLibVarCreateWithText(std::string_view name, std::string_view text) {
    return BotLibVarCreate(name) = Made(name, text);
}

const char* BotLibVarText(std::string_view name) {
    const botlib_variable_t* variable = Find(name);
    // The pointer leads into the variable's own string, so do not keep it across an assignment or
    // BotLibVarFreeAll.
    return variable ? variable->text.c_str() : "";
}

float BotLibVarValueOf(std::string_view name) {
    const botlib_variable_t* variable = Find(name);
    return variable ? variable->value : 0;
}

botlib_variable_t& BotLibVarDeclare(std::string_view name, std::string_view defaultText) {
    botlib_variable_t* variable = Find(name);
    return variable ? *variable : BotLibVarCreateWithText(name, defaultText);
}

const char* BotLibVarDeclareString(std::string_view name, std::string_view defaultText) {
    return BotLibVarDeclare(name, defaultText).text.c_str();
}

float BotLibVarDeclareValue(std::string_view name, std::string_view defaultText) {
    return BotLibVarDeclare(name, defaultText).value;
}

void BotLibVarAssign(std::string_view name, std::string_view text) {
    botlib_variable_t& variable = BotLibVarDeclare(name, text);
    // Made copies name and text before anything is overwritten, and the name keeps the spelling it
    // was created with.
    variable = Made(variable.name, text);
}

void BotLibVarFreeAll() {
    variables.clear();
}
