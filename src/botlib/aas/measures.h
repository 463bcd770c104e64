// Kinds and sizes of faces and areas. Area numbers are not checked.
#pragma once

#include "botlib/aas/world.h"

// How far outside its edges a point still counts as on a face.
constexpr float FACE_TOLERANCE = 0.1f;

inline bool AAS_AreaCrouchOnly(int area) {
    return !(aas.settings[area].presenceType & PRESENCETYPE_STAND);
}
inline bool AAS_AreaIsGrounded(int area) {
    return aas.settings[area].flags & AREAF_GROUNDED;
}
inline bool AAS_AreaIsLiquid(int area) {
    return aas.settings[area].flags & AREAF_LIQUID;
}
inline bool AAS_AreaHasLadder(int area) {
    return aas.settings[area].flags & AREAF_LADDER;
}
inline bool AAS_AreaHolds(int area, int32_t anyOfContents) {
    return aas.settings[area].contents & anyOfContents;
}
inline bool AAS_AreaHasJumpPad(int area) {
    return AAS_AreaHolds(area, AREACF_JUMPPAD);
}
inline bool AAS_AreaIsNoEntry(int area) {
    return AAS_AreaHolds(area, AREACF_NOENTRY);
}

// A player can stay in it, on foot or afloat.
inline bool AAS_AreaCarriesPlayer(int area) {
    return AAS_AreaIsGrounded(area) || AAS_AreaIsLiquid(area);
}

inline bool AAS_FaceIsGround(int32_t reference) {
    return AAS_Face(reference).flags & FACEF_GROUND;
}

// The face's own plane, whichever side the area that refers to it lies on.
inline const aas_plane_t& AAS_StoredPlane(int32_t reference) {
    return aas.planes[AAS_Face(reference).planeNumber];
}

// The point of the plane that lies straight above or below this one.
inline vector3_t AAS_LevelWithPlane(vector3_t point, const aas_plane_t& plane) {
    return {point.x, point.y, (plane.dist - plane.normal.x * point.x - plane.normal.y * point.y) / plane.normal.z};
}

bool AAS_FaceHasEdge(const aas_face_t& face, int32_t edgeReference);
float AAS_FacePolygonArea(const aas_face_t& face);
vector3_t AAS_FaceCentroid(int faceNumber);
float AAS_VolumeOfArea(int area);
float AAS_AreaGroundArea(int area);

// The foot of the perpendicular on the endless line through the two points.
vector3_t AAS_ProjectPointOnLine(vector3_t point, vector3_t lineStart, vector3_t lineEnd);

constexpr vector3_t Vec3_Horizontal(vector3_t v) {
    return {v.x, v.y, 0};
}
constexpr vector3_t Vec3_Raised(vector3_t point, float height) {
    return {point.x, point.y, point.z + height};
}
constexpr vector3_t Vec3_Midpoint(vector3_t a, vector3_t b) {
    return (a + b) * 0.5f;
}
