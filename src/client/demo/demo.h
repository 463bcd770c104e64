// Demos: the messages that the server sent, stored so that playing them feeds the same parser as a live game.
#pragma once

#include <string>

#include "filesystem/files.h"
#include "network/message.h"

// A record of a demo file is {sequence, length, body}, each number 32-bit little-endian. This length ends the demo.
constexpr int32_t DEMO_END_MARK = -1;

// The console commands "record", "stoprecord" and "demo", and the completions of the first and the last.
void CL_Record_f();
void CL_StopRecord_f();
void CL_PlayDemo_f();
void CL_CompleteRecordName(const char* line, int wordNumber);
void CL_CompleteDemoName(const char* line, int wordNumber);

// What disconnecting, downloads and a video restart do: stoprecord, but silent when nothing is recorded.
void CL_StopRecording();

// Writes the current game state into the recording. `initial` marks the start of a recording, which writes none of
// the server commands that came before.
void CL_WriteDemoGamestate(bool initial);

// Appends a live message that has just been parsed, from its read position behind the channel's header on.
void CL_AppendDemoMessage(const msg_t& message, int bodyStart);

// Writes the message that playback has just parsed into the recording, if one runs.
void CL_RerecordDemoMessage();

// Reads and parses the next record, and writes it again when a recording runs. The end of the file, or a record cut
// short, ends the demo; a record too long for a message is a drop error.
void CL_ReadDemoMessage();

// Prints the time demo's result, leaves the demo and runs nextdemo.
void CL_EndDemo();

// The time demo's result line; `msec` is above 0.
std::string CL_DescribeTimeDemo(int frames, int msec);
void CL_NextDemo();

// Tries "demos/<name>.dm_<protocol>" for each protocol that playback knows. Gives the protocol, or -1.
int CL_FindDemoFile(const char* name, std::string& found, File& file);

// The frame's share of playback: advances the time demo's clock and reads the messages that are due.
void CL_AdvanceDemo();

// Records every game on its own when cl_autoRecordDemo is set.
void CL_AutoRecordDemo();
