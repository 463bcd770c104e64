// The parts of the frame that others run too.
#pragma once

struct msg_t;
struct netadr_t;

// Hands out all waiting events and loopback packets, and returns the time.
int Com_EventLoop();

// Gives a packet to the server, and times that for com_speeds.
void Com_RunServerPacket(const netadr_t& from, msg_t& message);

// The first frame counts its time from here.
void Com_StartFrameClock();
