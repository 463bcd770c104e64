// Snapshots: what each client sees of the world in one frame, as a delta from one that it has acknowledged.
#pragma once

#include "server/client_slot.h"

// For a new map: takes the entities' storage from the hunk, and makes all earlier snapshots unfit as bases.
void SV_ResetSnapshotRing();

// Sends one to every client whose interval, rate and channel allow it. Called once a frame, after the game's.
void SV_SendSnapshots();

// Sends one regardless. A bot's is only built.
void SV_SnapshotNow(client_t& client);
