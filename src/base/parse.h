// Token readers for scripts and other small texts. They share one state, so only one text is read at a time, and a
// token is valid until the next one is read. A cursor is the caller's pointer into a terminated text.
#pragma once

#include <cstddef>
#include <span>

constexpr size_t PARSE_TOKEN_SIZE = 1024;  // longer tokens are cut

enum tokenType_t {
    TK_PUNCT,
    TK_WORD,
    TK_STRING,
    TK_EQ,
    TK_NE,
    TK_GT,
    TK_GE,
    TK_LT,
    TK_LE,
    TK_STAR,
    TK_OROR,
    TK_ANDAND,
    TK_LPAREN,
    TK_RPAREN,
    TK_NEWLINE,
    TK_EOF,
};

struct typedToken_t {
    tokenType_t type;
    const char* text;
};

// Names the text for messages and starts counting its lines.
void Parse_BeginText(const char* name);

// The next word or quoted text. At the end it is "" and the cursor becomes null. When line breaks are not allowed it is
// also "" at the end of a line, and the cursor moves on to the next line.
const char* Parse_NextTokenExt(const char*& cursor, bool allowLineBreaks);
const char* Parse_NextToken(const char*& cursor);

// The next word, quoted text or operator. At the end the cursor stays on the terminator.
typedToken_t Parse_NextTypedToken(const char*& cursor, bool allowLineBreaks);

// The line of the last token.
int Parse_CurrentLine();

// Print a message with the text's name and line. Neither stops anything.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void Parse_Error(const char* format, ...);
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void Parse_Warning(const char* format, ...);

// Reads a token; any other than `expected` is a drop error.
void MatchToken(const char*& cursor, const char* expected);

// Reads until no brace is open, `depth` being open already; false when the text ends first.
bool Parse_SkipBlock(const char*& cursor, int depth);

void Parse_SkipLine(const char*& cursor);

// Removes comments and collapses blanks, in place. Returns the new length.
size_t Parse_CompressText(char* text);

// Read "( 1 2 3 )", and lists of those, to fill `values`. A missing parenthesis is a drop error.
void Parse_Matrix1D(const char*& cursor, std::span<float> values);
void Parse_Matrix2D(const char*& cursor, size_t rows, std::span<float> values);
void Parse_Matrix3D(const char*& cursor, size_t blocks, size_t rows, std::span<float> values);
