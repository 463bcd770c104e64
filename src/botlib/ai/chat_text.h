// The text machinery of bot chat: blanks, words and their replacement, the synonyms, random strings and match
// templates that are loaded at set-up, the messages of chat files, and matching a line against the templates.
//
// A message in memory is at most 255 characters, in which a random string or a match variable is an escape: the byte
// ESCAPE_CHAR, a letter, its name or number, and ESCAPE_CHAR again.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abi/bot_chat.h"
#include "botlib/script/source.h"

constexpr size_t MAX_MESSAGE_LENGTH = MAX_MESSAGE_SIZE - 1;

constexpr char ESCAPE_CHAR = 0x01;
constexpr char ESCAPE_RANDOM = 'r';
constexpr char ESCAPE_VARIABLE = 'v';

// One piece of a match template: a variable, or strings of which one must be found.
struct matchPiece_t {
    int variable = -1;
    std::vector<std::string> alternatives;

    bool IsVariable() const { return variable >= 0; }
};

using matchPieces_t = std::vector<matchPiece_t>;

// Loads the synonyms, random strings and match templates named by the library variables. A table that fails to load
// stays empty.
void Chat_LoadTables();
void Chat_FreeTables();

// Anything but letters, digits and a few signs of punctuation.
bool Chat_IsBlank(char c);

// In place: each inner run of blanks becomes one space, and those at the ends go.
void BotCollapseWhiteSpace(char* text);

// The offset of the first occurrence, or -1. An empty part is found at 0.
int BotFindSubstring(const char* text, const char* part, bool caseSensitive);

// Where the word stands after the text's start or a separator and before the end, a space, '!', ',' or '.'; or npos.
size_t Chat_FindWord(std::string_view text, std::string_view word, bool caseSensitive);

void Chat_StripTildes(std::string& text);

// Every word of the text that is one of the synonyms of the context becomes the group's first. Cut at 255.
void Chat_NormalizeSynonyms(std::string& text, int context);

// The same in the caller's buffer, whose whole size is room for the text.
void BotNormalizeSynonyms(std::span<char> text, int context);

// Each group of the context picks one of its entries by weight, and all its entries become that one.
void Synonyms_ReplaceWeighted(std::string& text, int context);

// A synonym at the start of a word becomes the group's first.
void Synonyms_ReplaceAtWordStarts(std::string& text, int context);

// One of the strings of that name; null for an unknown name.
const std::string* RandomStrings_Pick(std::string_view name);

// Components separated by ',' up to ';'. False after the source's error.
bool ChatMessage_Read(precompSource_t& source, std::string& message);

// Pieces separated by ',' up to the end token. None after the source's error.
std::optional<matchPieces_t> MatchPieces_Read(precompSource_t& source, const char* endToken);

// The variables that the pieces meet are set in the match.
bool MatchPieces_Match(const matchPieces_t& pieces, bot_match_t& match);

// Against the templates of the context, in the file's order; the first that matches gives the type.
bool BotMatchMessage(const char* text, bot_match_t& match, int context);

// The text of an unset or damaged variable is empty. An empty buffer is left alone.
void BotMatchVariable(const bot_match_t& match, int variable, std::span<char> buffer);

// The variable's text in the match; empty when it is unset or lies outside the text.
std::string_view Chat_VariableText(const bot_match_t& match, int variable);

// Stores the text as that variable, after what the match holds; what does not fit is cut.
void Chat_AppendVariable(bot_match_t& match, int variable, std::string_view text);

// Writes each unknown random string, once, to the library's log.
void BotCheckChatMessageIntegrety(std::string_view message, std::vector<std::string>& reported);
