// How a server without a map waits.
#pragma once

// Returns when there is input or a packet.
void Sys_WaitForWork();

// Supplied by the target: true as soon as there is input, false after that time.
bool Sys_WaitForInput(int milliseconds);
