// A second console, for a parent that has given the program pipes or files as its standard streams.
#pragma once

// Starts reading standard input, if it is one of those.
void Streams_Open();

void Streams_Print(const char* text);

// False when the parent takes neither output nor errors.
bool Streams_ReportError(const char* text);

bool Streams_HasLine();

// Null when no whole line waits. Valid until the next call.
const char* Streams_TakeLine();
