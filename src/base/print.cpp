/*
 * Formats text into a bounded buffer on the stack and hands it to the print hook; developer text
 * asks the other hook first.
 */
#include "base/print.h"

#include <cstdarg>

#include "base/text.h"

namespace {

printHooks_t hooks;

}  // namespace

void Com_SetPrintHooks(const printHooks_t& newHooks) {
    hooks = newHooks;
}

void Com_Printf(const char* format, ...) {
    char text[MAX_PRINT_TEXT];
    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(text, format, arguments);
    va_end(arguments);
    hooks.print(text);
}

void Com_DevPrintf(const char* format, ...) {
    if (!hooks.isDeveloper()) return;

    char text[MAX_PRINT_TEXT];
    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(text, format, arguments);
    va_end(arguments);
    // Passed as an argument, so a '%' in the finished text is not formatted again.
    Com_Printf("^5%s", text);
}
