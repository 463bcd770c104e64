// Heartbeats, by which a public server asks the master servers to list it.
#pragma once

// Makes the next frame send one.
void SV_ScheduleHeartbeat();

// Sends one if it is due. Resolving a master's name may block.
void SV_SendHeartbeats();

// Sends two at once; the masters' questions then go unanswered, and they strike the server off.
void SV_FinalHeartbeats();
