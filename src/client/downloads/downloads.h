// The way from a game state to its level: first the archives that the client lacks, then the module.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "network/message.h"

// Fetches what the game state needs, if the user allows that, or else goes on to load the level.
void CL_StartDownloads();

// Installs the archive that has just arrived under its temporary name, and asks for the next. A wrong or missing one
// is a drop error, and leaves nothing behind.
void CL_StartNextDownload();

// Asks for a new game state when archives have arrived, else loads the level.
void CL_FinishDownloads();

// Tells the server that the archives are in place, and waits for the level's game state as if none had come yet.
void CL_AskForGameState();

// Gives up the archive that is arriving, if there is one.
void CL_ForgetDownload();

// One block over the game's own channel. False when the rest of the message cannot be read.
bool CL_ParseDownload(msg_t& message);

// The transfer from the server's web address: started by CL_StartNextDownload, stepped once a frame while it runs,
// and cleaned up when it ends. A failure is a drop error, raised once libcurl has returned.
void CL_cURL_BeginDownload(const std::string& localName, const std::string& url);
void CL_cURL_Step();
void CL_cURL_Cleanup();

// Fetches a map or an archive by name from dl_source; `command` is "download" or "dlmap". False when it did not start.
// With `notify` the client waits for it: a failure then drops the connection, and success asks for the level again.
bool CL_Download(const char* command, const char* fileName, bool notify);

// The console commands "download" and "dlmap".
void CL_Download_f();

// Once a frame; whether the transfer that the client waits for runs; calling that one off, which leaves nothing behind;
// the end of it at shutdown; its progress line.
void CL_StepMapDownload();
bool CL_MapDownloadRuns();
void CL_CancelMapDownload();
void CL_EndMapDownload();
const std::string& CL_MapDownloadProgress();

// Whether these first bytes of a file may be those of an archive.
bool CL_IsPakSignature(std::span<const uint8_t> bytes);
