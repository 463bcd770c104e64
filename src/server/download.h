// Archives sent to a client through its game connection, in numbered blocks of which a window is in flight.
#pragma once

#include "server/client_slot.h"

// The client commands download, nextdl and stopdl.
void SV_BeginDownload(client_t& client);
void SV_AcknowledgeBlock(client_t& client);
void SV_AbortDownload(client_t& client);

// Sends each downloading client at most one block, or its refusal. Returns the number of messages.
int SV_SendDownloadBlocks();

void SV_StopDownload(client_t& client);
