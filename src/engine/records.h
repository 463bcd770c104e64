// The files that the engine keeps of its own run: the console log and the journal.
#pragma once

// Sends text to the active redirection, or else to the consoles and the log.
void Com_RouteText(const char* text);

// Starts recording or replaying as `journal` says.
void Com_OpenJournal();

// The log stays closed from then on.
void Com_CloseLogAndJournal();
