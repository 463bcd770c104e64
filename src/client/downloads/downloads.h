// The way from a game state to its level: first the archives that the client lacks, then the module.
#pragma once

#include <cstdint>
#include <span>

#include "network/message.h"

// Fetches what the game state needs, if the user allows that, or else goes on to load the level.
void CL_StartDownloads();

// Installs the archive that has just arrived under its temporary name, and asks for the next. A wrong or missing one
// is a drop error, and leaves nothing behind.
void CL_StartNextDownload();

// Asks for a new game state when archives have arrived, else loads the level.
void CL_FinishDownloads();

// Gives up the archive that is arriving, if there is one.
void CL_ForgetDownload();

// One block over the game's own channel. False when the rest of the message cannot be read.
bool CL_ParseDownload(msg_t& message);

// Whether the download that the client waits for runs: a map that a game state names and the client lacks.
bool CL_MapDownloadRuns();

// Whether these first bytes of a file may be those of an archive.
bool CL_IsPakSignature(std::span<const uint8_t> bytes);
