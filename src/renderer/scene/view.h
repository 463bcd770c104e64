// One camera, its matrices, and the way from an entity's space to the window.
#pragma once

#include <array>
#include <span>

#include "renderer/scene/scene.h"

// Column-major.
using matrix4_t = std::array<float, 16>;

constexpr matrix4_t MATRIX4_IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

enum viewKind_t { VIEWKIND_MAIN, VIEWKIND_PORTAL, VIEWKIND_MIRROR };

enum frustumPlane_t { FRUSTUM_RIGHT, FRUSTUM_LEFT, FRUSTUM_BOTTOM, FRUSTUM_TOP, FRUSTUM_NEAR, FRUSTUM_PLANES };

// Only these cull.
constexpr int FRUSTUM_SIDES = FRUSTUM_NEAR;

// A space within the world: an entity's, the eye's, or the world's own.
struct viewOrientation_t {
    vector3_t origin;
    axis_t axis;
    vector3_t eyeLocal;
    matrix4_t modelView;
};

struct viewSetup_t {
    viewOrientation_t orient;  // of the eye; only its origin and axis are set
    viewOrientation_t world;
    vector3_t visOrigin;  // its cluster says what may be visible
    viewKind_t viewKind;
    stereoEye_t eye;
    int sceneNumber;  // within the frame, from 1
    int frameNumber;

    // The viewport and the scissor rectangle, from the bottom left.
    int vpX, vpY, vpWidth, vpHeight;
    int scX, scY, scWidth, scHeight;

    float fovX, fovY;
    matrix4_t projection;  // depth is reversed: 1 is near, 0 far
    std::array<plane_t, FRUSTUM_PLANES> frustum;
    plane_t clipPlane;       // a portal or mirror view's near plane
    bounds_t visibleBounds;  // of the leafs that are drawn
    float zFar;

    std::span<sceneLight_t> lights;

    std::span<const plane_t, FRUSTUM_SIDES> Sides() const { return std::span{frustum}.first<FRUSTUM_SIDES>(); }
};

// First `a`, then `b`.
matrix4_t R_MultMatrix4(const matrix4_t& a, const matrix4_t& b);

// The world as the view's eye sees it.
viewOrientation_t R_ViewerOrientation(const viewSetup_t& view);

// A model's own space; the world's for any other entity.
viewOrientation_t R_EntityOrientation(const refEntity_t& entity, const viewSetup_t& view);

// Sets the frustum and all of the projection but its depth; and, once `zFar` is known, the depth.
void R_SetupProjection(viewSetup_t& view);
void R_SetupProjectionDepth(viewSetup_t& view);

constexpr vector3_t R_NormalToWorld(vector3_t local, const axis_t& axis) {
    return axis[0] * local.x + axis[1] * local.y + axis[2] * local.z;
}

constexpr vector3_t R_PointToWorld(vector3_t local, const viewOrientation_t& space) {
    return space.origin + R_NormalToWorld(local, space.axis);
}

struct projectedPoint_t {
    vector4_t eye;
    vector4_t clip;
};

projectedPoint_t R_ProjectToClip(vector3_t point, const matrix4_t& modelView, const matrix4_t& projection);

// Whole pixels from the viewport's bottom left corner, and the depth.
vector3_t R_ClipToWindow(vector4_t clip, const viewSetup_t& view);
