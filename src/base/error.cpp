/*
 * Turns a printf-style format and its arguments into an exception whose string outlives the local
 * buffer.
 */
#include "base/error.h"

#include <cstdarg>

#include "base/text.h"

void Com_Error(errorCode_t code, const char* format, ...) {
    char message[MAX_ERROR_TEXT];
    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(message, format, arguments);
    va_end(arguments);
    throw engineError_t{code, message};
}
