// Which entities a client is shown. Their states are copied once a frame into a ring that all snapshots point into.
#pragma once

#include "server/client_slot.h"

// Takes the ring from the hunk.
void SV_InitEntityRing();

// The entities have changed: the next snapshot copies them anew.
void SV_BeginSnapshotFrame();

// Fills the record of the client's next message. A zombie's stays empty.
void SV_BuildSnapshot(client_t& client);

// Whether the states that the snapshot points to are still in the ring.
bool SV_IsSnapshotKept(const clientSnapshot_t& frame);
