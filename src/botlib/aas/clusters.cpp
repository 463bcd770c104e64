/*
 * Gives ordinary areas the number of their cluster and portal areas minus the number of their
 * portal, and fills the portal, portal index and cluster lists of the shared aas world. Portals
 * are marked once. Then passes of making portal records, flooding along reachabilities and
 * checking portal sides repeat until one finds nothing unfit. Each pass rebuilds the lists and
 * cluster numbers from nothing, so what a failed pass hands to the next is the portal bit it
 * cleared in an area's contents.
 */
#include "botlib/aas/clusters.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "botlib/aas/world.h"
#include "botlib/log.h"
#include "botlib/variables.h"

namespace {

constexpr size_t MAX_CLUSTER_RECORDS = 65536;  // also of portals and of their references

// A pass that finds a portal unfit takes that back, and the next pass starts anew.
enum outcome_t { PASS_GOOD, PASS_PORTAL_REMOVED, PASS_HOPELESS };

bool IsPortal(int area) {
    return aas.settings[area].contents & AREACF_CLUSTERPORTAL;
}

bool IsUnassigned(int area) {
    return aas.settings[area].cluster == 0 && !IsPortal(area);
}

// Each call clears one portal bit and no step of a pass sets one, so the retries in
// AAS_BuildClusters must come to an end.
outcome_t RemovePortal(int area, const char* reason) {
    aas.settings[area].contents &= ~AREACF_CLUSTERPORTAL;
    BotLogPrintf("portal area %d %s\r\n", area, reason);
    return PASS_PORTAL_REMOVED;
}

outcome_t GiveUp(const char* limit) {
    BotPrint(BOTPRINT_FATAL, "%s\n", limit);
    return PASS_HOPELESS;
}

outcome_t AAS_MakePortals() {
    aas.portals.assign(1, {});
    aas.portalIndex.clear();
    aas.clusters.assign(1, {});
    // Reachabilities can name area 0. With cluster 0 it matches no real cluster, as those are
    // numbered from 1.
    aas.settings[0].cluster = 0;

    for (int area = 1; area < AAS_AreaCount(); ++area) {
        // The list's size is the number that the next record will get: the first portal area gets
        // -1 and becomes record 1, behind the empty record 0.
        aas.settings[area].cluster = IsPortal(area) ? -static_cast<int>(aas.portals.size()) : 0;
        if (IsPortal(area)) aas.portals.push_back({area});
    }
    return aas.portals.size() > MAX_CLUSTER_RECORDS ? GiveUp("AAS_MAX_PORTALS") : PASS_GOOD;
}

outcome_t AAS_AttachPortalToCluster(int area, int cluster) {
    const int number = -aas.settings[area].cluster;
    aas_portal_t& portal = aas.portals[number];
    // Several areas of one cluster can lead to the same portal, which must be listed and counted
    // once.
    if (portal.frontCluster == cluster || portal.backCluster == cluster) return PASS_GOOD;
    // Both sides are taken by now. A portal that clusters 1 and 2 have touched is removed when
    // cluster 3 reaches it.
    if (portal.backCluster != 0) return RemovePortal(area, "is separating more than two clusters");
    if (aas.portalIndex.size() == MAX_CLUSTER_RECORDS) return GiveUp("AAS_MAX_PORTALINDEXSIZE");

    (portal.frontCluster == 0 ? portal.frontCluster : portal.backCluster) = cluster;
    // Clusters are flooded one after the other, so a cluster's entries lie together from its
    // firstPortal on, and portalCount is enough to delimit them.
    aas.portalIndex.push_back(number);
    ++aas.clusters[cluster].portalCount;
    return PASS_GOOD;
}

// Clusters grow along reachabilities, never across faces.
outcome_t AAS_FloodClusterAreas(int first, int cluster) {
    for (std::vector<int> waiting = {first}; !waiting.empty();) {
        const int area = waiting.back();
        waiting.pop_back();

        int32_t& own = aas.settings[area].cluster;
        // An area can wait more than once when several reachabilities lead to it; the later copies
        // are dropped here.
        if (area == 0 || own == cluster) continue;
        // AAS_AbsorbReachingAreas leaves no unassigned area that leads into a finished cluster, so
        // a flood should not arrive in one. Portals have negative numbers and pass this test.
        if (own > 0) {
            BotPrint(BOTPRINT_FATAL, "cluster %d touched cluster %d at area %d\n", cluster, own, area);
            return PASS_HOPELESS;
        }
        // The flood stops at a portal and does not follow its reachabilities; otherwise the
        // clusters on both sides would run together.
        if (IsPortal(area)) {
            if (const outcome_t outcome = AAS_AttachPortalToCluster(area, cluster); outcome != PASS_GOOD)
                return outcome;
            continue;
        }

        own = cluster;
        const auto reaches = AAS_ReachesOf(area);
        // The last one pushed is taken first, so pushing backwards visits the reachabilities in
        // their stored order, which also decides the order of portalIndex.
        std::transform(reaches.rbegin(), reaches.rend(), std::back_inserter(waiting),
                       [](const aas_reach_link_t& reach) { return reach.area; });
    }
    return PASS_GOOD;
}

// An area that only leads into the cluster, as a ledge does, belongs to it too.
outcome_t AAS_AbsorbReachingAreas(int cluster) {
    const auto leadsIn = [cluster](const aas_reach_link_t& reach) {
        return aas.settings[reach.area].cluster == cluster;
    };
    // One sweep is not enough. If area 3 leads only to area 7, and 7 into the cluster, the first
    // sweep passes 3 before it takes 7; the second takes 3, and a third finds nothing and ends the
    // loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (int area = 1; area < AAS_AreaCount(); ++area) {
            if (!IsUnassigned(area) || std::ranges::none_of(AAS_ReachesOf(area), leadsIn)) continue;
            if (const outcome_t outcome = AAS_FloodClusterAreas(area, cluster); outcome != PASS_GOOD) return outcome;
            grew = true;
        }
    }
    return PASS_GOOD;
}

// Those with reachabilities come first, so that a route cache needs entries for them alone.
void AAS_NumberClusterMembers(int cluster) {
    // The count starts at 0 and serves as the next free number. With five routed areas, one routed
    // portal and two areas without reachabilities, the areas get 0 to 4, the portal 5 and the rest
    // 6 and 7; reachAreaCount is 6 and areaCount 8.
    int32_t& count = aas.clusters[cluster].areaCount;
    for (const bool routed : {true, false}) {
        const auto isTheirTurn = [routed](int area) { return AAS_ReachesOf(area).empty() != routed; };
        for (int area = 1; area < AAS_AreaCount(); ++area) {
            if (aas.settings[area].cluster == cluster && isTheirTurn(area))
                aas.settings[area].numberInCluster = count++;
        }
        // A portal's own cluster field is negative, so the loop above passes it by. It gets one
        // number for each of its two clusters, kept in the portal record.
        for (const int32_t number : AAS_PortalsOf(cluster)) {
            aas_portal_t& portal = aas.portals[number];
            if (isTheirTurn(portal.area))
                (portal.frontCluster == cluster ? portal.numberInFront : portal.numberInBack) = count++;
        }
        if (routed) aas.clusters[cluster].reachAreaCount = count;
    }
}

outcome_t AAS_FloodAllClusters() {
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        // An area without reachabilities starts no cluster, but a flood from another area can
        // still take it in.
        if (!IsUnassigned(area) || AAS_ReachesOf(area).empty()) continue;
        if (aas.clusters.size() == MAX_CLUSTER_RECORDS) return GiveUp("AAS_MAX_CLUSTERS");

        const int cluster = static_cast<int>(aas.clusters.size());
        // firstPortal must be set before the flood, which appends this cluster's portals from that
        // index on.
        aas.clusters.push_back({.firstPortal = static_cast<int32_t>(aas.portalIndex.size())});
        outcome_t outcome = AAS_FloodClusterAreas(area, cluster);
        if (outcome == PASS_GOOD) outcome = AAS_AbsorbReachingAreas(cluster);
        if (outcome != PASS_GOOD) return outcome;
        AAS_NumberClusterMembers(cluster);
    }
    return PASS_GOOD;
}

outcome_t AAS_CheckPortalSides() {
    // Sides can be judged only after all clusters are flooded, since the second side may be filled
    // by the last one. Record 0 is skipped.
    for (const aas_portal_t& portal : std::span{aas.portals}.subspan(1)) {
        if (portal.frontCluster == 0) return RemovePortal(portal.area, "has no front cluster");
        if (portal.backCluster == 0) return RemovePortal(portal.area, "has no back cluster");
    }
    return PASS_GOOD;
}

outcome_t RunPass() {
    for (const auto step : {AAS_MakePortals, AAS_FloodAllClusters, AAS_CheckPortalSides}) {
        if (const outcome_t outcome = step(); outcome != PASS_GOOD) return outcome;
    }
    return PASS_GOOD;
}

void MarkPortalAreas() {
    int forced = 0;
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        if (aas.settings[area].contents & AREACF_FORCEDPORTAL) aas.settings[area].contents |= AREACF_CLUSTERPORTAL;
        if (!IsPortal(area)) continue;
        BotLogPrintf("area %d is a forced portal area\r\n", area);
        ++forced;
    }
    BotPrint(BOTPRINT_MESSAGE, "%6d forced portal areas\n", forced);
    BotPrint(BOTPRINT_MESSAGE, "\r%6d possible portal areas\n", AAS_SearchPortalAreas());

    // Portals that the search found get the forced bit too. RemovePortal leaves that bit alone, so
    // a later build in the same world marks these areas again.
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        if (IsPortal(area)) aas.settings[area].contents |= AREACF_FORCEDPORTAL;
    }
}

void Report() {
    for (size_t i = 1; i < aas.portals.size(); ++i) BotLogPrintf("portal %zu: area %d\r\n", i, aas.portals[i].area);
    BotPrint(BOTPRINT_MESSAGE, "%6zu portals created\n", aas.portals.size());
    BotPrint(BOTPRINT_MESSAGE, "%6zu clusters created\n", aas.clusters.size());

    size_t total = 0;
    size_t squares = 0;
    for (size_t i = 1; i < aas.clusters.size(); ++i) {
        const size_t count = aas.clusters[i].reachAreaCount;
        BotPrint(BOTPRINT_MESSAGE, "cluster %zu has %zu reachability areas\n", i, count);
        total += count;
        squares += count * count;
    }
    // For example, clusters of 10 and 20 reachability areas and a portal list of size 4 give 3 *
    // (100 + 400 + 30 * 4) = 1860.
    constexpr size_t BYTES_PER_ENTRY = 3;
    BotPrint(BOTPRINT_MESSAGE, "%6zu total reachability areas\n", total);
    BotPrint(BOTPRINT_MESSAGE, "%6zu AAS memory/CPU usage (the lower the better)\n",
             BYTES_PER_ENTRY * (squares + total * aas.portals.size()));
}

}  // namespace

bool AAS_BuildClusters() {
    // Clusters that are already there are kept unless one of the two variables is nonzero.
    if (!aas.clusters.empty() && BotLibVarValueOf("forceclustering") == 0 && BotLibVarValueOf("forcereachability") == 0)
        return true;

    MarkPortalAreas();
    BotPrint(BOTPRINT_MESSAGE, "\r%6d removed portal areas", 0);
    outcome_t outcome = PASS_PORTAL_REMOVED;
    for (int pass = 0; outcome == PASS_PORTAL_REMOVED; ++pass) {
        // A repeated pass means that exactly one portal was removed, so the pass number is also
        // the number removed so far. The carriage return writes it over the 0 printed above.
        BotPrint(BOTPRINT_MESSAGE, "\r%6d", pass);
        outcome = RunPass();
    }
    BotPrint(BOTPRINT_MESSAGE, "\n");
    if (outcome == PASS_HOPELESS) return false;

    aas.needsSaving = true;
    Report();
    return true;
}
