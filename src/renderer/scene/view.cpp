/*
 * Computes a camera's matrices and frustum planes, and takes points from a model's space to window
 * pixels. Matrices are column-major and act on column vectors through Transform, which the rest
 * builds on. R_EntityOrientation reads `view.world`, so the viewer's orientation must be stored
 * there first. R_SetupProjection clears the whole projection, so it has to run before
 * R_SetupProjectionDepth, which fills in the depth row and tilts it for portals and mirrors.
 */
#include "renderer/scene/view.h"

#include <cmath>

#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/variables.h"

namespace {

// The elements of a projection, named by row and column: ZW is what a point's w adds to its clip z.
enum matrixElement_t { XX = 0, ZX = 2, YY = 5, ZY = 6, XZ = 8, YZ = 9, ZZ = 10, WZ = 11, XW = 12, ZW = 14 };

// From forward, left, up to right, up, backward.
constexpr matrix4_t AXIS_FLIP = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

vector4_t Transform(const matrix4_t& m, vector4_t v) {
    vector4_t result;
    for (int i = 0; i < 4; ++i) result[i] = v.x * m[i] + v.y * m[4 + i] + v.z * m[8 + i] + v.w * m[12 + i];
    return result;
}

// How far to the left this eye sits.
float StereoOffset(stereoEye_t eye, float planeDistance) {
    // A separation of zero means no stereo, and must not be divided by.
    if (eye == STEREO_CENTER || r_stereoSeparation->floatValue == 0) return 0;
    return (eye == STEREO_LEFT ? planeDistance : -planeDistance) / r_stereoSeparation->floatValue;
}

float HalfExtent(float fovDegrees, float distance) {
    return distance * static_cast<float>(std::tan(double{Math_DegreesToRadians(fovDegrees / 2)}));
}

plane_t PlaneThrough(vector3_t point, vector3_t normal) {
    plane_t plane = {normal, Vec3_Dot(normal, point), PLANETYPE_NONAXIAL};
    Plane_SetSignBits(plane);
    return plane;
}

float Sign(float x) {
    return static_cast<float>((x > 0) - (x < 0));
}

// Tilts the near plane into the portal's, so that the device cuts off what lies between the camera and the portal.
void ClipAtPortal(viewSetup_t& view) {
    // Needs XX, YY, XZ and YZ from R_SetupProjection, and replaces the whole depth row. The new
    // row is clip w minus the scaled distance to the portal's plane, so a point on the plane gets
    // z equal to w, which is depth 1, the near limit.
    matrix4_t& p = view.projection;
    const auto [forward, left, up] = Vec3_RotateByAxis(view.clipPlane.normal, view.orient.axis);
    const float eyeDistance = Vec3_Dot(view.clipPlane.normal, view.orient.origin) - view.clipPlane.dist;

    const float farCorner = forward - eyeDistance / r_znear->floatValue + (Sign(up) + p[YZ]) * up / p[YY] +
                            (p[XZ] - Sign(left)) * -left / p[XX];
    const float scale = 2 / farCorner;
    p[ZX] = left * scale;
    p[ZY] = -up * scale;
    p[ZZ] = forward * scale - 1;
    p[ZW] = -eyeDistance * scale;
}

}  // namespace

matrix4_t R_MultMatrix4(const matrix4_t& a, const matrix4_t& b) {
    matrix4_t product;
    for (int i = 0; i < 16; i += 4) {
        const vector4_t column = Transform(b, {a[i], a[i + 1], a[i + 2], a[i + 3]});
        for (int j = 0; j < 4; ++j) product[i + j] = column[j];
    }
    return product;
}

viewOrientation_t R_ViewerOrientation(const viewSetup_t& view) {
    const vector3_t eye = view.orient.origin;
    matrix4_t viewer = MATRIX4_IDENTITY;
    for (int row = 0; row < 3; ++row) {
        // The eye's axes become rows, which undoes its rotation, and the last column moves it to
        // the origin. A point 10 units ahead comes out as (10, 0, 0), and AXIS_FLIP turns that
        // into (0, 0, -10).
        for (int column = 0; column < 3; ++column) viewer[4 * column + row] = view.orient.axis[row][column];
        viewer[12 + row] = -Vec3_Dot(view.orient.axis[row], eye);
    }
    return {{}, AXIS_IDENTITY, eye, R_MultMatrix4(viewer, AXIS_FLIP)};
}

viewOrientation_t R_EntityOrientation(const refEntity_t& entity, const viewSetup_t& view) {
    if (entity.kind != REFENT_MODEL) return view.world;

    matrix4_t placement = MATRIX4_IDENTITY;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) placement[4 * column + row] = entity.axes[column][row];
        placement[12 + row] = entity.position[row];
    }

    vector3_t eye = Vec3_RotateByAxis(view.orient.origin - entity.position, entity.axes);
    // Scaled axes stretch the products above by their length, and the first axis stands for all
    // three. With axes of length 2, an eye 10 units away reads as 20 and is brought back to 10.
    // Length zero gives zero instead of a division by it.
    if (entity.scaledAxes) {
        const float length = Vec3_Length(entity.axes[0]);
        eye *= length != 0 ? 1 / length : 0;
    }
    return {entity.position, entity.axes, eye, R_MultMatrix4(placement, view.world.modelView)};
}

void R_SetupProjection(viewSetup_t& view) {
    const float distance = r_zproj->floatValue;
    const float offset = StereoOffset(view.eye, distance);
    const float halfWidth = HalfExtent(view.fovX, distance);
    const float halfHeight = HalfExtent(view.fovY, distance);

    matrix4_t& p = view.projection = {};
    p[XX] = distance / halfWidth;
    p[YY] = distance / halfHeight;
    // The two offset terms cancel at `distance` in front of the eye, so what lies there falls on
    // the same spot for both eyes.
    p[XZ] = offset / halfWidth;
    p[XW] = offset * distance / halfWidth;
    p[WZ] = -1;

    const axis_t& axis = view.orient.axis;
    const vector3_t apex = view.orient.origin + axis[1] * offset;
    const auto side = [&](vector3_t inwards, float extent) {
        return PlaneThrough(apex, (inwards * distance + axis[0] * extent) / std::hypot(extent, distance));
    };
    // The order is that of frustumPlane_t, and the normals point inwards. An eye moved to the left
    // needs a right side that much wider and a left side that much narrower.
    view.frustum = {side(axis[1], halfWidth + offset), side(-axis[1], halfWidth - offset), side(axis[2], halfHeight),
                    side(-axis[2], halfHeight), PlaneThrough(apex, axis[0])};
    view.frustum[FRUSTUM_NEAR].dist += r_znear->floatValue;
}

void R_SetupProjectionDepth(viewSetup_t& view) {
    const float zNear = r_znear->floatValue;
    // With near 4 and far 1004 these are 0.004 and 4.016: a point 4 away gets z 4 over w 4, so
    // depth 1, and one 1004 away gets 0. `zFar` must lie beyond the near distance.
    view.projection[ZZ] = zNear / (view.zFar - zNear);
    view.projection[ZW] = zNear * view.zFar / (view.zFar - zNear);
    if (view.viewKind != VIEWKIND_MAIN) ClipAtPortal(view);
}

projectedPoint_t R_ProjectToClip(vector3_t point, const matrix4_t& modelView, const matrix4_t& projection) {
    const vector4_t eye = Transform(modelView, {point.x, point.y, point.z, 1});
    return {eye, Transform(projection, eye)};
}

vector3_t R_ClipToWindow(vector4_t clip, const viewSetup_t& view) {
    const auto pixel = [&clip](float coordinate, int size) {
        // Adding a half before the cut rounds to the nearest pixel: 0.5 across a width of 640
        // gives 480. `clip.w` must not be zero.
        return std::trunc(0.5f * (1 + coordinate / clip.w) * static_cast<float>(size) + 0.5f);
    };
    return {pixel(clip.x, view.vpWidth), pixel(clip.y, view.vpHeight), (clip.z + clip.w) / (2 * clip.w)};
}
