/*
 * Answers how long it takes to get to a goal, and by which first step, from caches filled on
 * demand. Setup links each area to the reachabilities that lead into it and measures the times
 * across areas; the searches walk these links backward from the goal. An area cache covers one
 * cluster, and a portal cache joins area caches at the portals between clusters. All of it lives
 * in `routing`, which keeps the caches in order of use and adds up their sizes, so that trimming
 * can drop the oldest.
 */
#include "botlib/aas/route_cache.h"

#include <algorithm>
#include <deque>
#include <iterator>

#include "botlib/aas/routing.h"

namespace {

constexpr size_t CACHE_LIMIT = 12 << 20;
// Equals the 80 bytes of a record in the route cache file plus its gap of 8. That file stores and
// checks sizes made from this number, so the two must change together.
constexpr size_t RECORD_OVERHEAD = 88;
constexpr uint16_t TIME_AT_GOAL = 1;  // 0 would mean no route

using cacheRef_t = std::list<routeCache_t>::iterator;

// A reachability as its destination sees it.
struct incomingLink_t {
    // Index into `aas.reaches`, not counted from the source's first reachability as first steps
    // are.
    int reachNumber;
    int sourceArea;
};

struct areaRouting_t {
    botVector_t<incomingLink_t> incoming;
    botVector_t<uint16_t> inAreaTimes;  // for each way out, a row with the time from each way in
    // Iterators into `routing.caches`; Add and Drop keep the two in step.
    std::vector<cacheRef_t> caches;     // those whose goal it is

    // With 3 ways in, exit 2 is the part from 6 to 8. The places within a row follow the order of
    // `incoming`, which therefore must not change once the times are measured.
    std::span<const uint16_t> TimesToExit(size_t exit) const {
        return std::span{inAreaTimes}.subspan(exit * incoming.size(), incoming.size());
    }
};

struct routing_t {
    std::vector<areaRouting_t> areas;
    std::vector<uint16_t> portalCrossingTimes;
    // A list, because references to caches are handed out and must survive the adding, moving and
    // dropping of others.
    std::list<routeCache_t> caches;  // the oldest first
    size_t totalSize = 0;
    int areaFills = 0;
    int portalFills = 0;
};

// Never destroyed, like the world.
routing_t& routing = *new routing_t;

// The entries whose time has improved, and whose neighbours are still to hear of it.
class UpdateQueue {
public:
    explicit UpdateQueue(size_t size) : queued_(size) {}

    bool Empty() const { return waiting_.empty(); }

    void Add(int entry) {
        // An entry that is already waiting is not added again. When its turn comes it is read with
        // its latest time.
        if (!queued_[entry]) waiting_.push_back(entry);
        queued_[entry] = true;
    }

    int Take() {
        const int entry = waiting_.front();
        waiting_.pop_front();
        // Cleared on taking, so that a later improvement can put the entry in line once more.
        queued_[entry] = false;
        return entry;
    }

private:
    std::vector<bool> queued_;
    std::deque<int> waiting_;
};

// The cut keeps first steps between 0 and 127, which fits their 8 bits. Linking and measuring both
// use it, so each linked exit has its row of times.
std::span<const aas_reach_link_t> RoutedReachesOf(int area) {
    const auto reaches = AAS_ReachesOf(area);
    return reaches.first(std::min(reaches.size(), MAX_ROUTED_REACHES));
}

// Counts down through areas and reachabilities: one that starts at 40 and has 3 is linked as 42,
// 41, 40. The order matters for ties, as the search keeps the first of two equal times.
void LinkAreas() {
    for (int area = AAS_AreaCount() - 1; area > 0; --area) {
        if (AAS_ReachesOf(area).size() > MAX_ROUTED_REACHES) {
            BotPrint(BOTPRINT_WARNING, "area %d has more than 128 reachabilities\n", area);
        }
        const int first = aas.settings[area].firstReach;
        for (int number = first + static_cast<int>(RoutedReachesOf(area).size()) - 1; number >= first; --number) {
            routing.areas[aas.reaches[number].area].incoming.push_back({number, area});
        }
    }
}

// Needs the finished links, as every row has one time for each way in. The nested loops must run
// exits outside and entries inside to match TimesToExit.
void MeasureAreas() {
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        areaRouting_t& routed = routing.areas[area];
        routed.inAreaTimes.reserve(RoutedReachesOf(area).size() * routed.incoming.size());
        for (const aas_reach_link_t& exit : RoutedReachesOf(area)) {
            for (const incomingLink_t& entry : routed.incoming) {
                routed.inAreaTimes.push_back(
                    AAS_InAreaTravelTime(area, aas.reaches[entry.reachNumber].end, exit.start));
            }
        }
    }
    for (const aas_portal_t& portal : aas.portals) {
        const auto& times = routing.areas[portal.area].inAreaTimes;
        // One entry for each portal, in their order, so that the portal number is the index. The
        // longest time is taken because a portal cache does not record by which way the portal is
        // entered. A portal area without a way in or out has no maximum and gets 0.
        routing.portalCrossingTimes.push_back(times.empty() ? 0 : std::ranges::max(times));
    }
}

// Stores a time that is the first or better. One that has wrapped to 0 is none.
bool Improve(routeCache_t& cache, int entry, int sum, int firstStep) {
    const auto time = static_cast<uint16_t>(sum);
    // Only a strictly smaller time replaces an old one: with 40 stored, 40 is refused and 39 is
    // taken. Since times can only sink, the searches come to an end.
    if (time == 0 || (cache.times[entry] != 0 && cache.times[entry] <= time)) return false;
    cache.times[entry] = time;
    cache.firstSteps[entry] = static_cast<uint8_t>(firstStep);
    return true;
}

// A single needed flag that is missing from `travelFlags` bars the area: needing bits 6 with 2
// allowed leaves 4.
bool MayEnter(int area, int travelFlags) {
    return !(aas.settings[area].flags & AREAF_DISABLED) && !(AAS_AreaTravelFlags(area) & ~travelFlags);
}

// Searches backwards from the goal.
void AAS_FillAreaCache(routeCache_t& cache) {
    ++routing.areaFills;
    // NOT_A_MEMBER becomes a huge number in the cast and fails too, so this one test covers areas
    // outside the cluster and members numbered past the end of the cache.
    const auto isRouted = [&cache](int number) { return static_cast<size_t>(number) < cache.times.size(); };
    const int goal = AAS_NumberInCluster(cache.goalArea, cache.cluster);
    if (!isRouted(goal)) return;

    // For each member: its area, and the times from each way in to the way out that it has chosen.
    std::vector<std::pair<int, std::span<const uint16_t>>> members(cache.times.size());
    members[goal].first = cache.goalArea;
    cache.times[goal] = TIME_AT_GOAL;

    UpdateQueue queue{members.size()};
    for (queue.Add(goal); !queue.Empty();) {
        const int number = queue.Take();
        const auto [area, timesToExit] = members[number];
        // A barred area keeps its own time, since a player may leave it, but passes nothing on, so
        // no route leads into it. A barred goal leaves all others without a route.
        if (!MayEnter(area, cache.travelFlags)) continue;

        const auto& incoming = routing.areas[area].incoming;
        for (size_t i = 0; i < incoming.size(); ++i) {
            const auto [reachNumber, sourceArea] = incoming[i];
            const aas_reach_link_t& reach = aas.reaches[reachNumber];
            const int source = AAS_NumberInCluster(sourceArea, cache.cluster);
            if (!isRouted(source) || (AAS_TravelTypeFlags(reach.travelType) & ~cache.travelFlags)) continue;

            const int exit = reachNumber - aas.settings[sourceArea].firstReach;
            // The time runs from the start of the source's exit to the goal. With 30 left from
            // this area's chosen exit, 12 to cross to it from way in `i`, and 8 for the
            // reachability, the source gets 50. At the goal there is no exit, so nothing is added
            // for crossing.
            const int time = cache.times[number] + (timesToExit.empty() ? 0 : timesToExit[i]) + reach.travelTime;
            if (!Improve(cache, source, time, exit)) continue;
            // Replaced together with the time, so that ways into the source are measured to the
            // exit that its time belongs to.
            members[source] = {sourceArea, routing.areas[sourceArea].TimesToExit(exit)};
            queue.Add(source);
        }
    }
}

struct portalSearch_t {
    routeCache_t& cache;
    UpdateQueue queue;
    std::vector<int> farCluster;  // for each portal, the side that its route does not lead through
};

// Offers the portals of a cluster the way through `area`, from where it takes `timeOnward`.
void ReachPortals(portalSearch_t& search, int cluster, int area, int timeOnward) {
    if (AAS_NumberInCluster(area, cluster) == NOT_A_MEMBER) return;

    // May make and fill a new area cache while the portal cache is still being filled.
    const routeCache_t& inCluster = AAS_AreaCacheFor(cluster, area, search.cache.travelFlags);
    for (const int32_t number : AAS_PortalsOf(cluster)) {
        const aas_portal_t& portal = aas.portals[number];
        const auto member = static_cast<size_t>(AAS_NumberInCluster(portal.area, cluster));
        // Skips the portal that the search stands on, those that the area cache has no entry for,
        // and those with no route to `area`.
        if (portal.area == area || member >= inCluster.times.size() || inCluster.times[member] == 0) continue;
        if (!Improve(search.cache, number, inCluster.times[member] + timeOnward, inCluster.firstSteps[member]))
            continue;

        // The search goes on from the other side, as the area cache already covers this one.
        search.farCluster[number] = portal.frontCluster == cluster ? portal.backCluster : portal.frontCluster;
        search.queue.Add(number);
    }
}

void AAS_FillPortalCache(routeCache_t& cache) {
    ++routing.portalFills;
    portalSearch_t search = {cache, UpdateQueue{aas.portals.size()}, std::vector<int>(aas.portals.size())};

    // A negative cluster is a portal number: -5 means portal 5. The goal's portal gets its time
    // directly, and the loop below searches from its clusters, so it need not be queued.
    if (const int goalPortal = -aas.settings[cache.goalArea].cluster; goalPortal > 0)
        cache.times[goalPortal] = TIME_AT_GOAL;
    for (const int cluster : AAS_ClustersOf(cache.goalArea))
        ReachPortals(search, cluster, cache.goalArea, TIME_AT_GOAL);

    while (!search.queue.Empty()) {
        const int portal = search.queue.Take();
        // With 26 at the portal and 10 to cross it, a portal that is 15 away on the far side is
        // offered 51.
        ReachPortals(search, search.farCluster[portal], aas.portals[portal].area,
                     cache.times[portal] + AAS_PortalCrossingTime(portal));
    }
}

// A hit is also a use: the cache moves to the young end of the list, which is the order that
// trimming relies on. The splice leaves iterators and references valid.
routeCache_t* Find(routeCacheType_t type, int cluster, int goalArea, int travelFlags) {
    for (const cacheRef_t cache : routing.areas[goalArea].caches) {
        if (cache->type != type || cache->cluster != cluster || cache->travelFlags != travelFlags) continue;
        cache->lastUse = aas.time;
        routing.caches.splice(routing.caches.end(), routing.caches, cache);
        return &*cache;
    }
    return nullptr;
}

// Does not look for a cache with the same key, so callers must have tried Find first.
routeCache_t& Add(routeCache_t cache) {
    routing.totalSize += AAS_RouteCacheSize(cache.times.size());
    const cacheRef_t added = routing.caches.insert(routing.caches.end(), std::move(cache));
    routing.areas[added->goalArea].caches.push_back(added);
    return *added;
}

const routeCache_t& CacheFor(routeCacheType_t type, int cluster, int goalArea, int travelFlags) {
    if (const routeCache_t* known = Find(type, cluster, goalArea, travelFlags)) return *known;

    const size_t size = type == CACHE_AREA ? aas.clusters[cluster].reachAreaCount : aas.portals.size();
    // The times must start as 0, meaning no route. The cache joins the list before it is filled,
    // and stays there even if no route is found, so the search is not repeated.
    routeCache_t& cache =
        Add({type, cluster, goalArea, travelFlags, aas.time, botVector_t<uint16_t>(size), botVector_t<uint8_t>(size)});
    (type == CACHE_AREA ? AAS_FillAreaCache : AAS_FillPortalCache)(cache);
    return cache;
}

// Returns the next younger one.
cacheRef_t Drop(cacheRef_t cache) {
    routing.totalSize -= AAS_RouteCacheSize(cache->times.size());
    // The goal's iterator has to go before the list entry is erased, because it would be left
    // pointing at nothing.
    std::erase(routing.areas[cache->goalArea].caches, cache);
    return routing.caches.erase(cache);
}

}  // namespace

// Clusters above 0 are real, 0 stands for none, and a negative one names a portal, which has one
// number in each of its two clusters.
int AAS_NumberInCluster(int area, int cluster) {
    const aas_area_settings_t& settings = aas.settings[area];
    if (cluster <= 0) return NOT_A_MEMBER;
    if (settings.cluster >= 0) return settings.cluster == cluster ? settings.numberInCluster : NOT_A_MEMBER;

    const aas_portal_t& portal = aas.portals[-settings.cluster];
    if (portal.frontCluster == cluster) return portal.numberInFront;
    return portal.backCluster == cluster ? portal.numberInBack : NOT_A_MEMBER;
}

// Ends the life of every reference handed out before, and sets the counters back to 0.
void AAS_RoutingShutdown() {
    routing = {};
}

void AAS_SetupRouteCaches() {
    AAS_RoutingShutdown();
    routing.areas.resize(aas.areas.size());
    LinkAreas();
    MeasureAreas();
}

uint16_t AAS_PortalCrossingTime(int portal) {
    return routing.portalCrossingTimes[portal];
}

const routeCache_t& AAS_AreaCacheFor(int cluster, int goalArea, int travelFlags) {
    return CacheFor(CACHE_AREA, cluster, goalArea, travelFlags);
}

const routeCache_t& AAS_PortalCacheFor(int goalArea, int travelFlags) {
    // Taking the first cluster gives a goal in a portal one fixed key, so it does not get a cache
    // for each side.
    return CacheFor(CACHE_PORTAL, AAS_ClustersOf(goalArea).front(), goalArea, travelFlags);
}

// Every route between clusters needs the caches that lead to portals, so those stay.
void AAS_TrimRouteCaches() {
    // Going over the list from its old end, this stops as soon as the total fits. If only caches
    // that lead to portals are left, the total can stay above the limit.
    for (auto cache = routing.caches.begin(); routing.totalSize > CACHE_LIMIT && cache != routing.caches.end();) {
        const bool leadsToPortal = cache->type == CACHE_AREA && aas.settings[cache->goalArea].cluster < 0;
        cache = leadsToPortal ? std::next(cache) : Drop(cache);
    }
}

// Portal caches all go, since their times are sums over several clusters. Area caches go only in
// the clusters that the area belongs to, which for a portal are both sides.
void AAS_DropRouteCachesOf(int area) {
    for (auto cache = routing.caches.begin(); cache != routing.caches.end();) {
        const bool isAffected =
            cache->type == CACHE_PORTAL || AAS_NumberInCluster(area, cache->cluster) != NOT_A_MEMBER;
        cache = isAffected ? Drop(cache) : std::next(cache);
    }
}

const std::list<routeCache_t>& AAS_RouteCaches() {
    return routing.caches;
}

size_t AAS_RouteCacheSize(size_t entryCount) {
    // A cache with 100 entries counts as 88 + 100 * 3 = 388 bytes.
    return RECORD_OVERHEAD + entryCount * (sizeof(uint16_t) + sizeof(uint8_t));
}

void AAS_AdoptRouteCache(routeCache_t cache) {
    // A cache that is already there wins over the one offered, and counts as just used.
    if (!Find(cache.type, cache.cluster, cache.goalArea, cache.travelFlags)) Add(std::move(cache));
}

void AAS_PrintCacheStats() {
    BotPrint(BOTPRINT_MESSAGE, "%d area cache updates\n", routing.areaFills);
    BotPrint(BOTPRINT_MESSAGE, "%d portal cache updates\n", routing.portalFills);
    BotPrint(BOTPRINT_MESSAGE, "%zu bytes routing cache\n", routing.totalSize);
}
