// The linked entities, sorted into sectors of the map, and queries that take in both them and the map.
#pragma once

#include <cstdint>
#include <span>

#include "abi/game.h"
#include "abi/trace.h"

struct svEntity_t;

// Builds the empty tree over the loaded map.
void SV_InitWorldSectors();

// The sectorlist command.
void SV_SectorList_f();

// By the entity's own number. A bad one is a drop error.
svEntity_t& SV_SvEntityForGentity(const sharedEntity_t& entity);

// To be called after each change of its place, size or contents. It also sets s.solid and the absolute bounds.
void SV_LinkEntity(sharedEntity_t& entity);
void SV_UnlinkEntity(sharedEntity_t& entity);

// Stores the numbers of the linked entities whose absolute bounds touch the box, and returns how many fitted.
int SV_AreaEntities(const bounds_t& box, std::span<int32_t> numbers);

// Its inline model, or else the temporary model, made to its size.
clipHandle_t SV_EntityClipHandle(const sharedEntity_t& entity);

struct sweepClip_t {
    vector3_t start;
    vector3_t end;
    bounds_t box;
    int32_t contentMask;
    bool capsule = false;
};

// Sweeps through the map and the entities. It passes the given entity, what that owns, and what has the same owner; a
// number that is no entity passes nothing.
trace_t SV_Trace(const sweepClip_t& sweep, int passEntityNum);

// Sweeps against one entity alone. A number that is no entity is not hit.
trace_t SV_TraceAgainstEntity(const sweepClip_t& sweep, int entityNum);

// An entity without an inline model counts as CONTENTS_BODY, whatever its own contents.
int32_t SV_PointContents(vector3_t point, int passEntityNum);

// Whether one point may be visible from the other, with and without regard to closed doors.
bool SV_InPVS(vector3_t from, vector3_t to);
bool SV_InPVSIgnorePortals(vector3_t from, vector3_t to);
