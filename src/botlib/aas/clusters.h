// Dividing the areas into clusters that only portals join, so that routes can be found on two levels.
#pragma once

// Works them out from the reachabilities, unless the file has them. False, with a message, when that cannot be done.
bool AAS_BuildClusters();

// Marks the areas that look like doorways as portals, and returns their number.
int AAS_SearchPortalAreas();
