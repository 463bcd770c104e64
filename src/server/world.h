// The linked entities, sorted into sectors of the map.
#pragma once

// Builds the empty tree over the loaded map.
void SV_InitWorldSectors();

// The sectorlist command.
void SV_SectorList_f();
