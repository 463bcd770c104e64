// Which areas a point, a line or a box lies in. Without a world there are none.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "botlib/aas/layout.h"

// As the entity to pass: no entity stops the trace.
constexpr int AAS_IGNORE_ENTITIES = -1;

// 0 in solid space. A point on a plane counts as behind it.
int AAS_PointAreaNum(vector3_t point);

// PRESENCETYPE_NONE in solid space.
int AAS_PresenceAtPoint(vector3_t point);

// A bad area is printed and gives 0, or nothing.
int AAS_AreaCluster(int area);
int AAS_AreaPresenceType(int area);
std::optional<aas_area_info_t> AAS_AreaInfo(int area);

// The point's area among all that have reachabilities, counted cluster by cluster; without a point, their number.
int AAS_ReachAreaIndexAt(std::optional<vector3_t> point);

// An unknown type is printed and gives the crouching box.
bounds_t AAS_PresenceTypeBoundingBox(int presenceType);

// How far a player of that presence gets. It stops 0.125 short, with the plane facing back.
aas_box_trace_t AAS_TraceBoundingBox(vector3_t start, vector3_t end, int presenceType, int passEntity);

// The areas along the line, as many as there is room for, and where it enters each unless `points` is empty.
int AAS_TraceAreas(vector3_t start, vector3_t end, std::span<int32_t> areas, std::span<vector3_t> points = {});

// Replaces `areas` with those that the box touches, the last one found first.
void AAS_FindAreasInBox(const bounds_t& box, std::vector<int>& areas);
int AAS_AreasTouchingBox(const bounds_t& box, std::span<int32_t> areas);

// All origins at which a player of that presence touches the box.
bounds_t AAS_GrowByPresence(const bounds_t& box, int presenceType);

// Whether the point, seen along the normal, lies no more than `epsilon` outside any edge.
bool AAS_PointWithinFaceEdges(const aas_face_t& face, vector3_t normal, vector3_t point, float epsilon);
bool AAS_PointWithinFace(int faceNumber, vector3_t point, float epsilon);
