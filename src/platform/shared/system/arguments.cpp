#include "platform/shared/system/arguments.h"

#include <string_view>

namespace {

// The console has no escape for a quote, so an argument that holds one has done its own quoting.
bool NeedsConsoleQuotes(std::string_view argument) {
    if (argument.starts_with('+') || argument.find('"') != std::string_view::npos) return false;
    return argument.empty() || argument.find_first_of(" \t+;/") != std::string_view::npos;
}

// Backslashes are literal, except in front of a quote.
std::string QuoteForProcess(std::string_view argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '"') quoted.append(backslashes + 1, '\\');
        backslashes = c == '\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    return quoted.append(backslashes, '\\') + '"';
}

}  // namespace

std::string Sys_JoinConsoleArguments(std::span<const char* const> arguments) {
    std::string line;
    for (const std::string argument : arguments) {
        if (!line.empty()) line += ' ';
        line += NeedsConsoleQuotes(argument) ? '"' + argument + '"' : argument;
    }
    return line;
}

std::string Sys_JoinProcessArguments(std::span<const std::string> arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += QuoteForProcess(argument);
    }
    return line;
}
