// Capturing printed text, for the replies of the remote console.
#pragma once

#include <cstddef>

using redirectFlushFunc_t = void (*)(const char* text);

// Printed text is gathered, and handed to `flush` in pieces of less than `size` bytes.
void Com_BeginRedirect(size_t size, redirectFlushFunc_t flush);

// Flushes the rest and ends the redirection, if there is one.
void Com_EndRedirect();

// Takes the text when a redirection is active.
bool Com_RedirectText(const char* text);
