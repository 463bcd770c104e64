// The text that passes through the system console, apart from any window or stream.
#pragma once

#include <array>
#include <string>
#include <string_view>

constexpr size_t MAX_CONSOLE_PRINT = 8191;

// Turns printed text into that of an edit control.
struct consoleConverter_t {
    bool breakPending = false;  // held back, so that the text never ends in an empty line
    std::array<char, 2 * MAX_CONSOLE_PRINT + 3> buffer;
};

// Drops colour codes and makes every line break "\r\n". Of a long text only the end is kept. Valid until the next call.
std::string_view Console_Convert(consoleConverter_t& converter, const char* text);

// Gathers the bytes of an input stream and hands them out as lines.
struct lineQueue_t {
    std::string bytes;
    std::string line;
};

// No bytes mark the end of the stream, which also ends its last line.
void LineQueue_Add(lineQueue_t& queue, std::string_view bytes);
bool LineQueue_HasLine(const lineQueue_t& queue);

// The next whole line without its break, or null. Valid until the next call.
const char* LineQueue_Take(lineQueue_t& queue);

// The text as it goes to standard output.
std::string Console_WithoutColors(const char* text);

// Cuts at the first line break or backspace that follows some other character.
std::string Clipboard_FirstLine(std::string_view text);
