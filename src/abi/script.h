// The tokens of script files, as modules read them.
#pragma once

#include <stdint.h>

constexpr int MAX_TOKEN = 1024;  // terminator included

// 1 to 63; 0 is none.
using sourceHandle_t = int32_t;

enum tokenKind_t : int32_t {
    TOKEN_PRIMITIVE,
    TOKEN_STRING,
    TOKEN_LITERAL,
    TOKEN_NUMBER,
    TOKEN_NAME,
    TOKEN_PUNCTUATION
};

// The subtype of a number.
enum numberFlags_t : int32_t {
    NUMBER_DECIMAL = 0x8,
    NUMBER_HEX = 0x100,
    NUMBER_OCTAL = 0x200,
    NUMBER_BINARY = 0x400,
    NUMBER_FLOAT = 0x800,
    NUMBER_INTEGER = 0x1000,
    NUMBER_LONG = 0x2000,
    NUMBER_UNSIGNED = 0x4000,
};

// The subtype of a punctuation.
enum punctuation_t : int32_t {
    PUNCT_SHIFT_RIGHT_ASSIGN = 1,
    PUNCT_SHIFT_LEFT_ASSIGN,
    PUNCT_ELLIPSIS,
    PUNCT_MERGE,
    PUNCT_AND,
    PUNCT_OR,
    PUNCT_GREATER_EQUAL,
    PUNCT_LESS_EQUAL,
    PUNCT_EQUAL,
    PUNCT_NOT_EQUAL,
    PUNCT_TIMES_ASSIGN,
    PUNCT_DIVIDE_ASSIGN,
    PUNCT_REMAINDER_ASSIGN,
    PUNCT_PLUS_ASSIGN,
    PUNCT_MINUS_ASSIGN,
    PUNCT_INCREMENT,
    PUNCT_DECREMENT,
    PUNCT_BIT_AND_ASSIGN,
    PUNCT_BIT_OR_ASSIGN,
    PUNCT_BIT_XOR_ASSIGN,
    PUNCT_SHIFT_RIGHT,
    PUNCT_SHIFT_LEFT,
    PUNCT_ARROW,
    PUNCT_SCOPE,
    PUNCT_DOT_STAR,
    PUNCT_TIMES,
    PUNCT_DIVIDE,
    PUNCT_REMAINDER,
    PUNCT_PLUS,
    PUNCT_MINUS,
    PUNCT_ASSIGN,
    PUNCT_BIT_AND,
    PUNCT_BIT_OR,
    PUNCT_BIT_XOR,
    PUNCT_BIT_NOT,
    PUNCT_NOT,
    PUNCT_GREATER,
    PUNCT_LESS,
    PUNCT_DOT,
    PUNCT_COMMA,
    PUNCT_SEMICOLON,
    PUNCT_COLON,
    PUNCT_QUESTION,
    PUNCT_OPEN_PARENTHESIS,
    PUNCT_CLOSE_PARENTHESIS,
    PUNCT_OPEN_BRACE,
    PUNCT_CLOSE_BRACE,
    PUNCT_OPEN_BRACKET,
    PUNCT_CLOSE_BRACKET,
    PUNCT_BACKSLASH,
    PUNCT_HASH,
    PUNCT_DOLLAR,
};
static_assert(PUNCT_DOLLAR == 52);

struct moduleToken_t {
    tokenKind_t type;
    int32_t subtype;  // the length of a string, literal or name
    int32_t intValue;
    float floatValue;
    char text[MAX_TOKEN];  // a string comes without its quotes
};
static_assert(sizeof(moduleToken_t) == 1040);
