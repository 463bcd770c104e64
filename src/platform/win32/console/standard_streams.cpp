/*
 * Serves as a console over redirected standard streams. Streams_Open starts a thread that blocks
 * on standard input and adds what it reads to a line queue, from which the main thread later takes
 * whole lines. One mutex guards the queue on both sides. Output does not pass through the queue:
 * the calling thread writes it directly.
 */
#include "platform/win32/console/standard_streams.h"

#include <windows.h>

#include <array>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "platform/shared/console_text.h"

namespace {

struct input_t {
    std::mutex mutex;
    lineQueue_t lines;
};

// Never destroyed: the reader may still be at work while the program exits.
input_t& input = *new input_t;

HANDLE Redirected(DWORD stream) {
    // A console window or a missing handle is neither type, so null stands for a stream that is
    // not redirected.
    const HANDLE handle = GetStdHandle(stream);
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK ? handle : nullptr;
}

void Write(HANDLE stream, const std::string& text) {
    DWORD written = 0;
    WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// A pipe cannot be waited on together with the message queue, so a thread blocks on it and then wakes the main one.
void ReadToEnd(HANDLE stream, DWORD mainThread) {
    std::array<char, MAX_STRING_CHARS> bytes;
    DWORD count = 0;
    do {
        // A failed read counts as the end, as when the pipe is closed. That last pass still adds
        // its empty piece and wakes the main thread.
        if (!ReadFile(stream, bytes.data(), bytes.size(), &count, nullptr)) count = 0;
        const std::scoped_lock lock{input.mutex};
        LineQueue_Add(input.lines, {bytes.data(), count});
        PostThreadMessageA(mainThread, WM_NULL, 0, 0);
    } while (count > 0);
}

}  // namespace

void Streams_Open() {
    // The reader posts to the thread that calls this, so it must be the one that runs the message
    // queue.
    if (const HANDLE stream = Redirected(STD_INPUT_HANDLE))
        std::thread{ReadToEnd, stream, GetCurrentThreadId()}.detach();
}

void Streams_Print(const char* text) {
    static const HANDLE output = Redirected(STD_OUTPUT_HANDLE);
    if (output) Write(output, Console_WithoutColors(text));
}

bool Streams_ReportError(const char* text) {
    const HANDLE errors = Redirected(STD_ERROR_HANDLE);
    const HANDLE stream = errors ? errors : Redirected(STD_OUTPUT_HANDLE);
    if (stream) Write(stream, Console_WithoutColors(text) + '\n');
    return stream != nullptr;
}

bool Streams_HasLine() {
    const std::scoped_lock lock{input.mutex};
    return LineQueue_HasLine(input.lines);
}

const char* Streams_TakeLine() {
    const std::scoped_lock lock{input.mutex};
    return LineQueue_Take(input.lines);
}
