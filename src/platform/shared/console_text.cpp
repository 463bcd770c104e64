/*
 * Reshapes console text on its way in and out: prints for an edit control or standard output,
 * input bytes into lines, and pasted text down to one line. The converter and the queue belong to
 * the caller and carry unfinished state between calls.
 */
#include "platform/shared/console_text.h"

#include <cstring>

#include "base/color.h"

std::string_view Console_Convert(consoleConverter_t& converter, const char* text) {
    constexpr std::string_view LINE_BREAK = "\r\n";
    // Bounds the buffer: 8191 characters at most double to 16382, and a pending break and the
    // final null make 16385, its exact size.
    if (const size_t length = std::strlen(text); length > MAX_CONSOLE_PRINT) text += length - MAX_CONSOLE_PRINT;

    size_t size = 0;
    const auto append = [&](std::string_view piece) { size += piece.copy(&converter.buffer[size], piece.size()); };
    if (converter.breakPending) append(LINE_BREAK);
    for (; *text != '\0'; ++text) {
        if (*text == '\n' || *text == '\r') {
            append(LINE_BREAK);
            if (text[0] == '\r' && text[1] == '\n') ++text;
        } else if (Color_IsCode(text)) {
            ++text;
        } else {
            append({text, 1});
        }
    }

    std::string_view converted{converter.buffer.data(), size};
    // Printing "a\n" and then "b" yields "a" and then "\r\nb".
    converter.breakPending = converted.ends_with(LINE_BREAK);
    if (converter.breakPending) converted.remove_suffix(LINE_BREAK.size());
    converter.buffer[converted.size()] = '\0';
    return converted;
}

void LineQueue_Add(lineQueue_t& queue, std::string_view bytes) {
    queue.bytes += bytes;
    if (bytes.empty() && !queue.bytes.empty() && !queue.bytes.ends_with('\n')) queue.bytes += '\n';
}

bool LineQueue_HasLine(const lineQueue_t& queue) {
    return queue.bytes.find('\n') != std::string::npos;
}

const char* LineQueue_Take(lineQueue_t& queue) {
    const size_t end = queue.bytes.find('\n');
    if (end == std::string::npos) return nullptr;

    // Copied out, so that the returned pointer outlives the erase and later additions.
    queue.line.assign(queue.bytes, 0, end);
    queue.bytes.erase(0, end + 1);
    if (queue.line.ends_with('\r')) queue.line.pop_back();
    return queue.line.c_str();
}

std::string Console_WithoutColors(const char* text) {
    std::string plain = text;
    plain.resize(std::strlen(Str_StripColors(plain.data())));
    return plain;
}

std::string Clipboard_FirstLine(std::string_view text) {
    constexpr std::string_view BREAKS = "\n\r\b";
    // Leading breaks are kept: "\n\nab\ncd" gives "\n\nab". Text of nothing but breaks comes back
    // whole.
    return std::string{text.substr(0, text.find_first_of(BREAKS, text.find_first_not_of(BREAKS)))};
}
