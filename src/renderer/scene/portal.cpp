/*
 * Decides whether a surface shows a view of its own and, if so, draws that view before the current
 * one goes on. R_TryPortalView gathers the surface's corners, rejects surfaces that face away or
 * are off screen, and looks for the portal entity that stands near the plane. From that entity it
 * builds a surface frame and a camera frame, and carries the eye from one to the other. The tests
 * and the scissor share the corners list, so GatherCorners has to run before them, and they read
 * the main view from frontEnd.view, which has to stay in place until R_DrawView.
 */
#include "renderer/scene/portal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/frame.h"
#include "renderer/imports.h"
#include "renderer/scene/front_end.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/variables.h"
#include "renderer/world/surfaces.h"

namespace {

// How far from the surface's plane its entity may stand.
constexpr float PORTAL_ENTITY_RANGE = 64;

constexpr float SWAY_DEGREES = 4;
constexpr double SWAY_RADIANS_PER_MSEC = 0.003;

// Compared with r_noportals: 1 still lets mirrors through, 2 or more stops both.
enum noPortals_t { MIRRORS_ONLY = 1, NO_PORTALS_OR_MIRRORS };

struct corner_t {
    vector3_t position;
    vector3_t normal;
    // Set on the first corner of a triangle, so that facing and distance are tested there and not
    // at all three corners.
    bool startsTriangle;
};

// Of the surface at hand, in its entity's space. The room is kept from frame to frame.
std::vector<corner_t> corners;

struct frame_t {
    vector3_t origin;
    axis_t axis;
};

plane_t R_SurfacePlane(const surface_t& surface) {
    // Also the answer for grids and models, for surfaces with too few points, and where
    // Plane_FromPoints finds no plane.
    constexpr plane_t FALLBACK = {{1, 0, 0}, 0};
    const auto through = [&](const auto& a, const auto& b, const auto& c) {
        return Plane_FromPoints(a.position, b.position, c.position).value_or(FALLBACK);
    };

    if (surface.kind == SK_FACE) return static_cast<const faceSurface_t&>(surface).plane;
    if (surface.kind == SK_TRIANGLES) {
        const auto& soup = static_cast<const triangleSurface_t&>(surface);
        const std::span v = soup.vertexes;
        if (!soup.indexes.empty()) return through(v[soup.indexes[0]], v[soup.indexes[1]], v[soup.indexes[2]]);
    }
    if (surface.kind == SK_POLY) {
        const std::span v = static_cast<const scenePoly_t&>(surface).vertexes;
        if (v.size() >= 3) return through(v[0], v[1], v[2]);
    }
    return FALLBACK;
}

void MarkTriangleStarts(std::span<const uint32_t> indexes) {
    for (size_t i = 0; i < indexes.size(); i += 3) corners[indexes[i]].startsTriangle = true;
}

// A model's surface fits in one batch, so nothing is drawn here.
void GatherModelCorners(const surface_t& surface, const splitSortKey_t& key) {
    backEnd.entity = &frontEnd.scene.entities[key.entityNumber];
    RB_BeginSurface(key.shader, key.fog);
    RB_Tessellate(surface);

    for (int i = 0; i < tess.usedVertexes; ++i) corners.push_back({tess.positions[i], tess.normals[i]});
    MarkTriangleStarts(std::span{tess.indexes}.first(tess.usedIndexes));

    // The batch was only borrowed. Emptying it keeps these vertexes out of whatever is batched
    // next.
    tess.usedIndexes = tess.usedVertexes = 0;
    backEnd.entity = &backEnd.noEntity;
}

// Flares and the effects of entities have no shape to look through.
void GatherCorners(const surface_t& surface, const splitSortKey_t& key) {
    corners.clear();
    if (R_IsMesh(surface)) {
        // Each vertex of a grid counts as the start of a triangle, since no index list is read for
        // grids. Surfaces of other kinds than those handled here leave the list empty, which
        // FacingDistanceSquared reports as none.
        for (const worldVertex_t& vertex : static_cast<const meshSurface_t&>(surface).vertexes)
            corners.push_back({vertex.position, vertex.normal, surface.kind == SK_GRID});
        if (surface.kind != SK_GRID) MarkTriangleStarts(static_cast<const triangleSurface_t&>(surface).indexes);
    } else if (surface.kind == SK_POLY) {
        const vector3_t normal = R_SurfacePlane(surface).normal;
        for (const polyVertex_t& vertex : static_cast<const scenePoly_t&>(surface).vertexes)
            corners.push_back({vertex.position, normal, corners.empty()});
    } else if (surface.kind == SK_MD3 || surface.kind == SK_MDR || surface.kind == SK_IQM) {
        GatherModelCorners(surface, key);
    }
}

vector4_t ToClip(const corner_t& corner, const viewOrientation_t& space) {
    return R_ProjectToClip(corner.position, space.modelView, frontEnd.view.projection).clip;
}

bool IsOffScreen(const viewOrientation_t& space) {
    uint32_t sharedLimits = ~0u;
    for (const corner_t& corner : corners) {
        const vector4_t clip = ToClip(corner, space);
        uint32_t limits = 0;
        // Two bits for each axis, one for each side. A clip position of (5, 0, 0) with w = 2 lies
        // beyond the high x side only and gives binary 100000. The surface is off screen only if
        // some bit is set for all corners; corners beyond different sides do not rule it out.
        for (int i = 0; i < 3; ++i) limits = limits << 2 | (clip[i] >= clip.w) << 1 | (clip[i] <= -clip.w);
        sharedLimits &= limits;
    }
    return sharedLimits != 0;
}

// The squared distance of the nearest triangle; none when all of them face away.
std::optional<float> FacingDistanceSquared(vector3_t eye) {
    float nearest = std::numeric_limits<float>::max();
    bool anyFaces = false;
    for (const corner_t& corner : corners) {
        if (!corner.startsTriangle) continue;
        // Measured to the triangle's first corner. Triangles that face away count here too, as
        // long as another one faces the eye.
        nearest = std::min(nearest, Vec3_LengthSquared(corner.position - eye));
        anyFaces |= Vec3_Dot(corner.position - eye, corner.normal) < 0;
    }
    return anyFaces ? std::optional{nearest} : std::nullopt;
}

// The entity is looked for by the plane before its rotation, so that a turning surface keeps its camera.
const refEntity_t* FindPortalEntity(plane_t localPlane, const viewOrientation_t& space) {
    // Only the origin is applied, not the axes. With normal (1, 0, 0), distance 8 and origin (100,
    // 0, 0) the plane lies at x = 108: an entity at x = 150 is 42 away and matches, one at x = 180
    // is 72 away and does not. The first match in scene order wins.
    localPlane.dist += Vec3_Dot(localPlane.normal, space.origin);
    for (const refEntity_t& entity : frontEnd.scene.entities) {
        if (entity.kind != REFENT_PORTAL_SURFACE) continue;
        if (std::abs(Plane_Distance(localPlane, entity.position)) <= PORTAL_ENTITY_RANGE) return &entity;
    }
    return nullptr;
}

// A portal's entity holds the camera's place in oldPosition; a mirror has no separate camera, so
// both points are equal.
bool IsMirror(const refEntity_t& entity) {
    return entity.position == entity.oldPosition;
}

frame_t SurfaceFrame(const plane_t& localPlane, const viewOrientation_t& space, const refEntity_t& entity) {
    const vector3_t normal = R_NormalToWorld(localPlane.normal, space.axis);
    const plane_t plane = {normal, localPlane.dist + Vec3_Dot(normal, space.origin)};
    // A mirror can use any point of its plane, because its camera frame shares the origin and
    // offsets within the plane cancel out. A portal needs the entity's own spot, projected onto
    // the plane, as that is what maps to the camera.
    const vector3_t origin =
        IsMirror(entity) ? normal * plane.dist : entity.position - normal * Plane_Distance(plane, entity.position);

    const vector3_t across = Vec3_Perpendicular(normal);
    return {origin, {{normal, across, Vec3_Cross(normal, across)}}};
}

// In degrees. A zero oldFrameNum means a fixed roll. Otherwise a nonzero frameNum is a speed, so
// 90 gives 180 degrees after 2 seconds, and a zero one sways about the fixed roll, with a period
// of about 2.1 seconds.
float CameraRoll(const refEntity_t& entity) {
    const auto fixedRoll = static_cast<float>(entity.skinIndex);
    if (entity.oldFrameNum == 0) return fixedRoll;
    if (entity.frameNum != 0) return static_cast<float>(frontEnd.scene.timeSeconds * entity.frameNum);
    return fixedRoll + SWAY_DEGREES * static_cast<float>(std::sin(frontEnd.scene.timeMs * SWAY_RADIANS_PER_MSEC));
}

frame_t CameraFrame(const frame_t& surface, const refEntity_t& entity) {
    if (IsMirror(entity)) return {surface.origin, {{-surface.axis[0], surface.axis[1], surface.axis[2]}}};

    // Two axes are negated because the eye looks against the surface's normal: a look straight in
    // has the components (-1, 0, 0), which come out as the entity's forward axis, axes[0].
    frame_t camera = {entity.oldPosition, {{-entity.axes[0], -entity.axes[1], entity.axes[2]}}};
    if (entity.oldFrameNum != 0 || entity.skinIndex != 0) {
        camera.axis[1] = Vec3_RotateAroundDir(camera.axis[0], camera.axis[1], CameraRoll(entity));
        // Rebuilt from the other two, so that the axes stay perpendicular after the roll.
        camera.axis[2] = Vec3_Cross(camera.axis[0], camera.axis[1]);
    }
    return camera;
}

vector3_t R_ReflectVector(vector3_t v, const frame_t& surface, const frame_t& camera) {
    return R_NormalToWorld(Vec3_RotateByAxis(v, surface.axis), camera.axis);
}

// The stretch of the screen, within -1 to 1, that the surface covers along one axis.
struct screenRange_t {
    // Starts inside out, so that the first point sets both ends. If nothing is added, ToPixels
    // gives a size of 0.
    float min = 1;
    float max = -1;

    void Add(float coordinate) {
        min = std::min(min, Math_ClampFloat(-1, 1, coordinate));
        max = std::max(max, Math_ClampFloat(-1, 1, coordinate));
    }

    // A point behind the eye pulls the range to the edge that it lies farther beyond.
    void AddBehindEye(vector3_t point, frustumPlane_t lowSide, frustumPlane_t highSide) {
        const float fromLow = Plane_Distance(frontEnd.view.frustum[lowSide], point);
        const float fromHigh = Plane_Distance(frontEnd.view.frustum[highSide], point);
        if (fromLow > 0 && fromHigh > 0) return;
        if (fromLow < fromHigh)
            min = -1;
        else
            max = 1;
    }

    void ToPixels(int viewportStart, int viewportSize, int& start, int& size) const {
        const auto pixels = static_cast<float>(viewportSize);
        // Widens the range by half a pixel at either end. For -0.5 to 0.5 on 642 pixels the offset
        // is (321 - 1) / 2 = 160, the end (963 + 1) / 2 = 482 and the size 322.
        const int offset = Math_FloatToInt(((min + 1) * pixels - 1) / 2);
        start = Math_WrapAdd(viewportStart, offset);
        size = std::max(Math_WrapSubtract(Math_FloatToInt(((max + 1) * pixels + 1) / 2), offset), 0);
    }
};

void ConfineToSurface(viewSetup_t& view, const viewOrientation_t& space) {
    screenRange_t x, y;
    for (const corner_t& corner : corners) {
        const vector4_t clip = ToClip(corner, space);
        // Dividing by a w of zero or less would give no usable screen position, so such corners
        // are judged by the frustum planes in world space instead.
        if (clip.w > 0) {
            x.Add(clip.x / clip.w);
            y.Add(clip.y / clip.w);
        } else {
            const vector3_t point = R_PointToWorld(corner.position, space);
            x.AddBehindEye(point, FRUSTUM_LEFT, FRUSTUM_RIGHT);
            y.AddBehindEye(point, FRUSTUM_BOTTOM, FRUSTUM_TOP);
        }
    }
    x.ToPixels(view.vpX, view.vpWidth, view.scX, view.scWidth);
    y.ToPixels(view.vpY, view.vpHeight, view.scY, view.scHeight);
}

viewSetup_t ViewThrough(const frame_t& surface, const refEntity_t& entity) {
    const frame_t camera = CameraFrame(surface, entity);

    viewSetup_t view = frontEnd.view;
    view.viewKind = IsMirror(entity) ? VIEWKIND_MIRROR : VIEWKIND_PORTAL;
    view.visOrigin = entity.oldPosition;
    view.orient.origin = camera.origin + R_ReflectVector(view.orient.origin - surface.origin, surface, camera);
    for (vector3_t& direction : view.orient.axis.rows) direction = R_ReflectVector(direction, surface, camera);
    // Lies in the camera's plane and faces the way the view looks out, to cut off what stands
    // between the moved eye and that plane.
    view.clipPlane = {-camera.axis[0], Vec3_Dot(-camera.axis[0], camera.origin), PLANETYPE_NONAXIAL};
    return view;
}

}  // namespace

bool R_TryPortalView(const sortedSurf_t& entry) {
    // Besides ending the recursion, this keeps the nested R_DrawView below from refilling the
    // corners and replacing the saved view.
    if (frontEnd.view.viewKind != VIEWKIND_MAIN) {
        ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: recursive mirror/portal found\n");
        return false;
    }
    if (r_noportals->intValue >= NO_PORTALS_OR_MIRRORS) return false;

    const viewSetup_t mainView = frontEnd.view;
    const splitSortKey_t key = R_SplitSortKey(entry.key);
    const viewOrientation_t space = key.entityNumber == ENTITY_NUMBER_WORLD
                                        ? mainView.world
                                        : R_EntityOrientation(frontEnd.scene.entities[key.entityNumber], mainView);
    GatherCorners(*entry.surface, key);
    const std::optional distanceSquared = FacingDistanceSquared(space.eyeLocal);
    if (!distanceSquared || IsOffScreen(space)) return false;

    const plane_t plane = R_SurfacePlane(*entry.surface);
    const refEntity_t* entity = FindPortalEntity(plane, space);
    if (!entity) return false;

    const float range = key.shader->portalDistance;
    // The range and the lower r_noportals setting apply to portals only. With a range of 256, a
    // squared distance of 90000 is more than 65536 and the portal shows no view.
    if (!IsMirror(*entity) && (*distanceSquared > range * range || r_noportals->intValue)) return false;

    viewSetup_t view = ViewThrough(SurfaceFrame(plane, space, *entity), *entity);
    if (corners.size() >= 3 && R_UsesFastSky()) ConfineToSurface(view, space);
    R_DrawView(view);
    // Puts back the view that the caller was working on, since the nested one took its place.
    frontEnd.view = mainView;
    return true;
}
