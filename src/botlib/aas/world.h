// The loaded navigation data. Every index in it has been checked, so only numbers from outside need AAS_IsArea.
#pragma once

#include <cstdlib>
#include <span>
#include <string>

#include "botlib/aas/layout.h"
#include "botlib/memory.h"

struct aasWorld_t : aasLumps_t<botVector_t> {
    bool loaded = false;
    bool initialized = false;  // reachabilities, clusters and routing are ready too
    bool needsSaving = false;  // something was computed that the file lacks
    int32_t mapChecksum = 0;
    float time = 0;  // seconds
    int frameCount = 0;
    std::string fileName;
    std::string mapName;
    bool developer = false;  // bot_developer, as it was at set-up
};

// Never destroyed: its tables lie in the zone, which may go first at the program's end.
inline aasWorld_t& aas = *new aasWorld_t;

inline int AAS_AreaCount() {
    return static_cast<int>(aas.areas.size());
}
inline bool AAS_IsArea(int area) {
    return area > 0 && area < AAS_AreaCount();
}

// Signed references, as in the two indexes.
inline std::span<const int32_t> AAS_FacesOf(int area) {
    return std::span{aas.faceIndex}.subspan(aas.areas[area].firstFace, aas.areas[area].faceCount);
}
inline std::span<const int32_t> AAS_EdgesOf(const aas_face_t& face) {
    return std::span{aas.edgeIndex}.subspan(face.firstEdge, face.edgeCount);
}

inline const aas_face_t& AAS_Face(int32_t reference) {
    return aas.faces[std::abs(reference)];
}

// The plane of a referenced face, turned towards the area that refers to it.
inline const aas_plane_t& AAS_FacePlane(int32_t reference) {
    return aas.planes[AAS_Face(reference).planeNumber ^ (reference < 0)];
}

// What lies on the face's other side; 0 for solid.
inline int AAS_AreaAcross(const aas_face_t& face, int area) {
    return face.frontArea == area ? face.backArea : face.frontArea;
}

struct aas_segment_t {
    vector3_t start;
    vector3_t end;
};

// A referenced edge, in the direction that it is walked.
inline aas_segment_t AAS_Edge(int32_t reference) {
    const aas_edge_t& edge = aas.edges[std::abs(reference)];
    return {aas.vertices[edge[reference < 0]], aas.vertices[edge[reference >= 0]]};
}

inline std::span<const aas_reach_link_t> AAS_ReachesOf(int area) {
    return std::span{aas.reaches}.subspan(aas.settings[area].firstReach, aas.settings[area].reachCount);
}

inline std::span<const int32_t> AAS_PortalsOf(int cluster) {
    return std::span{aas.portalIndex}.subspan(aas.clusters[cluster].firstPortal, aas.clusters[cluster].portalCount);
}

// A portal's front and back cluster; any other area's own, and 0.
inline std::array<int, 2> AAS_ClustersOf(int area) {
    const int cluster = aas.settings[area].cluster;
    if (cluster >= 0) return {cluster, 0};
    return {aas.portals[-cluster].frontCluster, aas.portals[-cluster].backCluster};
}
