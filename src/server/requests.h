// The connectionless requests that the server answers. Each finds its packet tokenized.
#pragma once

#include "network/address.h"

void SVC_Status(const netadr_t& from);
void SVC_Info(const netadr_t& from);
void SVC_RemoteCommand(const netadr_t& from);
void SV_GetChallenge(const netadr_t& from);
void SV_DirectConnect(const netadr_t& from);
