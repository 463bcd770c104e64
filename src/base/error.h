// How every failure leaves the place where it was found: one function, one exception type.
#pragma once

#include <cstddef>
#include <string>

enum errorCode_t : int {
    ERROR_FATAL,              // ends the program
    ERROR_DROP,               // reports, shuts the server down and disconnects the client
    ERROR_SERVER_DISCONNECT,  // the same without the report; the menu shows the message
    ERROR_DISCONNECT,         // the same without any message
};

constexpr size_t MAX_ERROR_TEXT = 8192;

// Caught by the recovery point in engine/, and at the borders that no exception may cross, to be thrown again behind.
struct engineError_t {
    errorCode_t code = ERROR_FATAL;
    std::string message;
};

// Throws an engineError_t. Nothing is shut down before the stack has unwound. Never call it from a destructor.
[[noreturn, gnu::format(NEMRA_PRINTF, 2, 3)]] void Com_Error(errorCode_t code, const char* format, ...);
