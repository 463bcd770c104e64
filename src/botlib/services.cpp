/*
 * Joins the bot library to the engine through one table of function pointers, bot_services.
 * BotPrint formats a message and hands it to the table's print entry, which by default is Print.
 */
#include "botlib/services.h"

#include <cstdarg>

#include "base/error.h"
#include "base/print.h"
#include "base/text.h"
#include "common/zone.h"
#include "platform/system.h"

namespace {

constexpr size_t MAX_BOT_MESSAGE = 2048;

// The text is passed as an argument to "%s", so a percent sign in it is not taken for a format.
void Print(botlib_print_t type, const char* text) {
    switch (type) {
    case BOTPRINT_MESSAGE: return Com_Printf("%s", text);
    case BOTPRINT_WARNING: return Com_Printf("^3Warning: %s", text);
    case BOTPRINT_ERROR: return Com_Printf("^1Error: %s", text);
    case BOTPRINT_FATAL: return Com_Printf("^1Fatal: %s", text);
    case BOTPRINT_EXIT: Com_Error(ERROR_DROP, "^1Exit: %s", text);
    }
    Com_Printf("unknown print type\n");
}

}  // namespace

// Members not named here, such as traceWorld and debugLineAlloc, are null and must not be called
// until they are filled in.
botlib_services_t BotLib_CoreServices() {
    return {
        .print = Print,
        .zoneAlloc = [](size_t size) { return Z_TagMalloc(size, TAG_BOTLIB); },
        .zoneFree = Z_Free,
        .zoneAvailable = Com_BotlibAvailableMemory,
        .fileOpen = FSH_FOpenFile,
        .fileRead = FS_Read,
        .fileWrite = FS_Write,
        .fileSeek = FS_Seek,
        .milliseconds = Sys_Milliseconds,
    };
}

botlib_services_t bot_services = BotLib_CoreServices();

void BotPrint(botlib_print_t type, const char* format, ...) {
    char text[MAX_BOT_MESSAGE];
    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(text, format, arguments);
    va_end(arguments);
    bot_services.print(type, text);
}
