// Travel times to one goal, worked out when first asked for. An area cache holds them for the members of one cluster,
// a portal cache for all portals.
#pragma once

#include <cstdint>
#include <list>

#include "botlib/aas/world.h"

constexpr size_t MAX_ROUTED_REACHES = 128;  // of one area
constexpr int NOT_A_MEMBER = -1;

enum routeCacheType_t : uint8_t { CACHE_PORTAL, CACHE_AREA };

struct routeCache_t {
    routeCacheType_t type;
    int cluster;
    int goalArea;
    int travelFlags;
    float lastUse = 0;
    botVector_t<uint16_t> times;      // 0 where there is no route
    botVector_t<uint8_t> firstSteps;  // counted from the area's first reachability
};

// The area's number among the cluster's members.
int AAS_NumberInCluster(int area, int cluster);

// Makes the links and times that the searches need.
void AAS_SetupRouteCaches();

// The longest way across the portal's area.
uint16_t AAS_PortalCrossingTime(int portal);

// The goal must be a member of the cluster. A cache stays until the next trimming or dropping.
const routeCache_t& AAS_AreaCacheFor(int cluster, int goalArea, int travelFlags);
const routeCache_t& AAS_PortalCacheFor(int goalArea, int travelFlags);

// Evicts the oldest until the rest fits.
void AAS_TrimRouteCaches();

// Drops all that a change to this area can have made wrong.
void AAS_DropRouteCachesOf(int area);

// For the route cache file: all caches, the oldest first; the size of one's record; and taking one in.
const std::list<routeCache_t>& AAS_RouteCaches();
size_t AAS_RouteCacheSize(size_t entryCount);
void AAS_AdoptRouteCache(routeCache_t cache);
void AAS_LoadRouteCache();
