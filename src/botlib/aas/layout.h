// The area file, "maps/<name>.aas": the space of a player's origin, cut into convex areas. In the lumps of areas,
// settings, faces, edges, nodes, reachabilities, portals and clusters, record 0 only holds the place: 0 means none.
#pragma once

#include <array>
#include <cstdint>

#include "abi/bot_navigation.h"

constexpr uint32_t AAS_IDENTIFIER = 0x53414145;  // "EAAS"
constexpr int32_t AAS_VERSION_PLAIN = 4;
constexpr int32_t AAS_VERSION_SCRAMBLED = 5;

enum navLump_t {
    NAVLUMP_BOXES,
    NAVLUMP_VERTICES,
    NAVLUMP_PLANES,
    NAVLUMP_EDGES,
    NAVLUMP_EDGE_INDEX,
    NAVLUMP_FACES,
    NAVLUMP_FACE_INDEX,
    NAVLUMP_AREAS,
    NAVLUMP_AREA_SETTINGS,
    NAVLUMP_REACHES,
    NAVLUMP_NODES,
    NAVLUMP_PORTALS,
    NAVLUMP_PORTAL_INDEX,
    NAVLUMP_CLUSTERS,
    NAVLUMP_COUNT,
};

struct aas_lump_t {
    int32_t offset;
    int32_t length;
};

struct aas_file_header_t {
    uint32_t identifier;
    int32_t version;
    int32_t mapChecksum;
    std::array<aas_lump_t, NAVLUMP_COUNT> lumps;
};
static_assert(sizeof(aas_file_header_t) == 124);

// Kept only to be written back.
using aas_box_t = std::array<int32_t, 8>;

// Planes come in opposite pairs: number ^ 1 faces the other way.
struct aas_plane_t {
    vector3_t normal;
    float dist;
    int32_t type;

    float DistanceTo(vector3_t point) const { return Vec3_Dot(normal, point) - dist; }
};
static_assert(sizeof(aas_plane_t) == 20);

// Two vertex numbers.
using aas_edge_t = std::array<int32_t, 2>;

enum faceFlag_t : int32_t { FACEF_SOLID = 0x1, FACEF_LADDER = 0x2, FACEF_GROUND = 0x4 };

// The plane faces the front area, and the edges run clockwise as seen from there.
struct aas_face_t {
    int32_t planeNumber;
    int32_t flags;
    int32_t edgeCount;
    int32_t firstEdge;  // in the edge index, where a negative number is an edge walked backwards
    int32_t frontArea;
    int32_t backArea;
};
static_assert(sizeof(aas_face_t) == 24);

struct aas_area_t {
    int32_t number;
    int32_t faceCount;
    int32_t firstFace;  // in the face index, where a negative number is a face that the area lies behind
    bounds_t bounds;
    vector3_t center;
};
static_assert(sizeof(aas_area_t) == 48);

struct aas_area_settings_t {
    int32_t contents;      // areaContents_t
    int32_t flags;         // areaFlag_t
    int32_t presenceType;  // aas_presence_t
    int32_t cluster;       // below 0: minus its portal's number; 0 before clustering
    int32_t numberInCluster;
    int32_t reachCount;
    int32_t firstReach;
};
static_assert(sizeof(aas_area_settings_t) == 28);

// A way from one area into another.
struct aas_reach_link_t {
    int32_t area;
    int32_t faceNumber;  // elevators, bobbing movers and jump pads keep other things in these two
    int32_t edgeNumber;
    vector3_t start;
    vector3_t end;
    int32_t travelType;
    uint16_t travelTime;  // hundredths of a second
    uint16_t padding;

    int32_t Type() const { return travelType & TRAVELTYPE_MASK; }
    bool NamesGeometry() const {
        return Type() != TRAVELTYPE_ELEVATOR && Type() != TRAVELTYPE_JUMPPAD && Type() != TRAVELTYPE_FUNCBOB;
    }
};

// A bobbing mover's way keeps two 16-bit values in one of its numbers: its flags above its model, the two ends of
// its ride in the edge number.
constexpr int32_t AAS_PackHalves(int32_t high, int32_t low) {
    return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | static_cast<uint16_t>(low));
}
constexpr int16_t AAS_HighHalf(int32_t word) {
    return static_cast<int16_t>(static_cast<uint32_t>(word) >> 16);
}
constexpr int16_t AAS_LowHalf(int32_t word) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(word)));
}
static_assert(sizeof(aas_reach_link_t) == 44);

constexpr int32_t AAS_ROOT_NODE = 1;

// A child above 0 is a node, one below is minus an area, and 0 is solid.
struct aas_node_t {
    int32_t planeNumber;
    int32_t front;
    int32_t back;
};
static_assert(sizeof(aas_node_t) == 12);

// An area between two clusters, which belongs to both.
struct aas_portal_t {
    int32_t area;
    int32_t frontCluster;
    int32_t backCluster;
    int32_t numberInFront;
    int32_t numberInBack;
};
static_assert(sizeof(aas_portal_t) == 20);

struct aas_cluster_t {
    int32_t areaCount;
    int32_t reachAreaCount;  // the areas with reachabilities, which are numbered first
    int32_t portalCount;
    int32_t firstPortal;  // in the portal index
};
static_assert(sizeof(aas_cluster_t) == 16);

// All lumps, each in a `List` of its records.
template <template <class> class List>
struct aasLumps_t {
    List<aas_box_t> boxes;
    List<vector3_t> vertices;
    List<aas_plane_t> planes;
    List<aas_edge_t> edges;
    List<int32_t> edgeIndex;
    List<aas_face_t> faces;
    List<int32_t> faceIndex;
    List<aas_area_t> areas;
    List<aas_area_settings_t> settings;
    List<aas_reach_link_t> reaches;
    List<aas_node_t> nodes;
    List<aas_portal_t> portals;
    List<int32_t> portalIndex;
    List<aas_cluster_t> clusters;
};

// Calls `visit` with each list, in the order of navLump_t.
void AAS_ForEachLump(auto& lumps, auto visit) {
    [&visit](auto&... lists) { (visit(lists), ...); }(
        lumps.boxes, lumps.vertices, lumps.planes, lumps.edges, lumps.edgeIndex, lumps.faces, lumps.faceIndex,
        lumps.areas, lumps.settings, lumps.reaches, lumps.nodes, lumps.portals, lumps.portalIndex, lumps.clusters);
}
