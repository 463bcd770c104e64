/*
 * Keeps one log file for the whole library. Whether it opens depends on the library variable
 * "log". While no file is open, printing to it does nothing, so callers need not ask first.
 * Messages about opening and closing go out through BotPrint.
 */
#include "botlib/log.h"

#include <cstdarg>
#include <string>

#include "botlib/services.h"
#include "botlib/variables.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "platform/files.h"

namespace {

struct {
    stream_t stream;
    std::string name;
} botLog;

}  // namespace

void BotLogOpen(const char* name) {
    if (BotLibVarDeclareValue("log", "0") == 0) return;
    if (!name || *name == '\0') return BotPrint(BOTPRINT_MESSAGE, "openlog <filename>\n");
    if (botLog.stream) return BotPrint(BOTPRINT_ERROR, "log file %s is already opened\n", botLog.name.c_str());

    // The log belongs to no game directory.
    const std::string osPath = FS_ComposeOSPath(FS_GetHomePath(), name, {});
    FS_CreatePath(osPath);
    botLog = {Sys_OpenFile(osPath, "wb"), name};
    if (botLog.stream) {
        BotPrint(BOTPRINT_MESSAGE, "Opened log %s\n", name);
    } else {
        BotPrint(BOTPRINT_ERROR, "can't open the log file %s\n", name);
    }
}

void BotLogClose() {
    if (!botLog.stream) return;

    // Letting go of the stream first leaves it null, so its owner does not close it a second time,
    // and the log counts as closed even when fclose fails.
    if (std::fclose(botLog.stream.release()) == 0) {
        BotPrint(BOTPRINT_MESSAGE, "Closed log %s\n", botLog.name.c_str());
    } else {
        BotPrint(BOTPRINT_ERROR, "can't close log file %s\n", botLog.name.c_str());
    }
}

bool BotLogIsOpen() {
    return botLog.stream != nullptr;
}

void BotLogShutdown() {
    if (BotLogIsOpen()) BotLogClose();
}

// The log still owns the file: do not close it, and do not use the pointer after BotLogClose.
std::FILE* BotLogFile() {
    return botLog.stream.get();
}

void BotLogPrintf(const char* format, ...) {
    if (!botLog.stream) return;

    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(botLog.stream.get(), format, arguments);
    va_end(arguments);
    // Flushed after each text, so that nothing waits in the buffer if the program dies.
    std::fflush(botLog.stream.get());
}
