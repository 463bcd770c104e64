/*
 * Collects the surfaces of the world and of brush models that the view can see, and pushes them
 * with the lights that reach them. The world is walked down its node tree, a brush model's
 * surfaces are taken as a list. Surfaces are stamped with the running count of the view or light,
 * so one that lies in several leaves is taken once. Projected lights travel along as a bit mask.
 * Lights drawn per pixel get a pass of their own afterwards, which accepts only surfaces that the
 * view's pass has marked visible.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/scene/front_end.h"
#include "renderer/scene/lighting.h"
#include "renderer/shaders/shader.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline.h"
#include "renderer/world/world.h"

namespace {

constexpr size_t MAX_PROJECTED_LIGHTS = 32;  // the bits of a mask
// One bit for each side of the frustum that a box must still be tested against.
constexpr uint32_t ALL_SIDES = (1 << FRUSTUM_SIDES) - 1;

// A face is kept until the eye is this far behind it, since rounding and deforms move its triangles off its plane.
constexpr float BACK_FACE_MARGIN = 8;

bool LightsArePerPixel() {
    return r_dlightMode->intValue != DLIGHT_PROJECTED;
}

bool IsGridCulled(const gridSurface_t& grid) {
    if (r_nocurves->intValue) return true;

    cullCounters_t& counters = frontEnd.counters.patches;
    const cullResult_t sphere = R_CullSphereLocal(grid.localOrigin, grid.meshRadius);
    ++counters.sphere[sphere];
    // The sphere settles most clear cases by itself; the box is tested only when the sphere
    // crosses the frustum.
    if (sphere != CULLED_CROSSING) return sphere == CULLED_OUTSIDE;

    const cullResult_t box = R_CullBoxLocal(grid.bounds);
    ++counters.box[box];
    return box == CULLED_OUTSIDE;
}

bool IsFaceCulled(const faceSurface_t& face, const shaderRecord_t& shader) {
    if (!r_facePlaneCull->intValue || shader.cullMode == CULL_TWO_SIDED) return false;

    const float eyeHeight = Plane_Distance(face.plane, frontEnd.orient.eyeLocal);
    // A front-sided face is kept with the eye at -5 and culled at -9. For the opposite cull mode
    // the signs are reversed.
    return shader.cullMode == CULL_FRONT_SIDED ? eyeHeight < -BACK_FACE_MARGIN : eyeHeight > BACK_FACE_MARGIN;
}

bool IsCulled(const worldSurface_t& surface) {
    if (r_nocull->intValue) return false;

    const surface_t& payload = *surface.payload;
    // The kind decides which type the payload is cast to, so the two must agree. Kinds without a
    // test are kept.
    switch (payload.kind) {
    case SK_FACE: return IsFaceCulled(static_cast<const faceSurface_t&>(payload), *surface.shader);
    case SK_GRID: return IsGridCulled(static_cast<const gridSurface_t&>(payload));
    case SK_TRIANGLES: return R_CullBoxLocal(static_cast<const meshSurface_t&>(payload).bounds) == CULLED_OUTSIDE;
    default: return false;
    }
}

// A mask of boxSide_t: the sides of a plane that the light reaches, by its local points.
int SidesReached(const sceneLight_t& light, const plane_t& plane) {
    const float start = Plane_Distance(plane, light.localOrigin);
    const float end = Plane_Distance(plane, light.localEnd);
    // The light is taken as a segment from origin to end with a radius around it. With a radius of
    // 100 and both ends 150 in front, only the front is reached; at 50 in front, both sides are.
    return (std::max(start, end) >= -light.radius ? BOX_IN_FRONT : 0) |
           (std::min(start, end) <= light.radius ? BOX_BEHIND : 0);
}

bool Reaches(const sceneLight_t& light, const surface_t& payload) {
    if (!R_IsMesh(payload) || R_LightMissesBounds(light, static_cast<const meshSurface_t&>(payload).bounds))
        return false;
    // A face is flat, so a light whose reach stops short of its plane cannot touch it, even when
    // it overlaps the bounds.
    return payload.kind != SK_FACE ||
           SidesReached(light, static_cast<const faceSurface_t&>(payload).plane) == BOX_CROSSES;
}

// Those of the scene's lights in the mask that pass the test.
uint32_t FilterLights(uint32_t lightBits, auto passes) {
    // Each round clears the lowest bit of `left`: the mask 1010 visits light 1, then light 3. The
    // bits index the scene's lights, so none may be set beyond their number.
    for (uint32_t left = lightBits; left != 0; left &= left - 1) {
        const int light = std::countr_zero(left);
        if (!passes(frontEnd.scene.lights[light])) lightBits &= ~(1u << light);
    }
    return lightBits;
}

// None when lights are drawn for each pixel.
uint32_t ProjectedLightBits() {
    const size_t count = std::min(frontEnd.scene.lights.size(), MAX_PROJECTED_LIGHTS);
    // Three lights give 7. The shift is done in 64 bits because 32 lights would shift a 32-bit one
    // out of range.
    return LightsArePerPixel() ? 0 : static_cast<uint32_t>((uint64_t{1} << count) - 1);
}

void R_CollectSurface(worldSurface_t& surface, uint32_t lightBits) {
    // The stamp is set before culling, so a surface that was culled in one leaf is not tested
    // again in the next. Only `visibleMark` tells that it passed.
    if (std::exchange(surface.viewMark, frontEnd.viewCount) == frontEnd.viewCount || IsCulled(surface)) return;
    surface.visibleMark = frontEnd.viewCount;

    if (lightBits != 0) {
        lightBits =
            FilterLights(lightBits, [&](const sceneLight_t& light) { return Reaches(light, *surface.payload); });
        ++(lightBits != 0 ? frontEnd.counters.litSurfaces : frontEnd.counters.lightCulledSurfaces);
    }
    R_PushSurface(*surface.payload, *surface.shader, surface.fogVolume, lightBits);
}

// Takes the sides that the box lies wholly within out of the mask, since nothing inside it can cross them.
bool TouchesFrustum(const bounds_t& bounds, uint32_t& sideBits) {
    // The mask is changed in place. R_WalkWorldNode holds its own copy, so the shorter mask
    // reaches the node's children but not its siblings.
    for (uint32_t left = sideBits; left != 0; left &= left - 1) {
        const int side = std::countr_zero(left);
        const int result = Plane_BoxSide(bounds, frontEnd.view.frustum[side]);
        if (result == BOX_BEHIND) return false;
        if (result == BOX_IN_FRONT) sideBits &= ~(1u << side);
    }
    return true;
}

// The lights are not sorted out by the nodes' planes: a surface is met only once, perhaps in a leaf far from its light.
void R_WalkWorldNode(const worldNode_t& node, uint32_t sideBits, uint32_t lightBits) {
    // With no side bits left the frustum test passes at once, which is also how r_nocull turns it
    // off.
    if (node.visMark != renderer.world->visMarkCount || !TouchesFrustum(node.bounds, sideBits)) return;

    if (node.IsLeaf()) {
        ++frontEnd.counters.leafs;
        Bounds_AddPoint(node.bounds.mins, frontEnd.view.visibleBounds);
        Bounds_AddPoint(node.bounds.maxs, frontEnd.view.visibleBounds);
        for (worldSurface_t* surface : node.surfaces) R_CollectSurface(*surface, lightBits);
        return;
    }
    for (const worldNode_t* child : node.children) R_WalkWorldNode(*child, sideBits, lightBits);
}

void R_CollectLitSurface(worldSurface_t& surface, const sceneLight_t& light) {
    if (surface.visibleMark != frontEnd.viewCount || surface.shader->lightStage == NO_LIGHT_STAGE) return;
    // Stamped only after the visibility test. A surface found in a second leaf of the same light
    // stops here.
    if (std::exchange(surface.lightMark, frontEnd.lightCount) == frontEnd.lightCount) return;

    if (Reaches(light, *surface.payload))
        R_PushLitSurface(light, *surface.payload, *surface.shader, surface.fogVolume);
    else
        ++frontEnd.counters.lightCulledSurfaces;
}

void R_WalkLightNode(const worldNode_t& node, const sceneLight_t& light) {
    if (node.visMark != renderer.world->visMarkCount) return;

    if (node.IsLeaf()) {
        for (worldSurface_t* surface : node.surfaces) R_CollectLitSurface(*surface, light);
        return;
    }

    // Unlike the view's walk, this one follows the nodes' planes, and goes down both children when
    // the light reaches across.
    const int sides = SidesReached(light, *node.plane);
    if (sides & BOX_IN_FRONT) R_WalkLightNode(*node.children[0], light);
    if (sides & BOX_BEHIND) R_WalkLightNode(*node.children[1], light);
}

// Needed before each light's walk: with the old count, surfaces taken for the light before would
// be passed over. The count wraps around instead of overflowing.
void BeginLight() {
    frontEnd.lightCount = Math_WrapAdd(frontEnd.lightCount, 1);
}

}  // namespace

void R_CollectWorld() {
    // Cleared before the early return, so that a view without a world does not keep older bounds.
    frontEnd.view.visibleBounds = Bounds_Clear();
    if (!r_drawworld->intValue || !frontEnd.scene.HasWorld()) return;

    std::span<sceneLight_t>& sceneLights = frontEnd.scene.lights;
    // `sceneLights` is a reference, so this shortens the scene's own list to what a 32-bit mask
    // can name.
    sceneLights = sceneLights.first(std::min(sceneLights.size(), MAX_PROJECTED_LIGHTS));
    R_LightsToLocal(frontEnd.view.lights, frontEnd.orient);

    const worldNode_t& root = renderer.world->nodes[0];
    // Must come before the walks, which skip every node that lacks the current visibility mark.
    R_MarkVisibleNodes();
    R_WalkWorldNode(root, r_nocull->intValue ? 0 : ALL_SIDES, ProjectedLightBits());
    if (!LightsArePerPixel()) return;

    for (const sceneLight_t& light : frontEnd.view.lights) {
        if (R_CullLight(light) == CULLED_OUTSIDE) continue;
        BeginLight();
        R_WalkLightNode(root, light);
    }
}

void R_CollectBrushModel(const brushModel_t& model, sceneEntity_t& entity) {
    if (R_CullBoxLocal(model.bounds) == CULLED_OUTSIDE) return;

    R_LightEntity(frontEnd.scene, entity);
    // Brings the lights into the model's space, where its bounds and planes lie. The tests below
    // read the local points set here.
    R_LightsToLocal(frontEnd.view.lights, frontEnd.orient);
    const auto touches = [&model](const sceneLight_t& light) { return !R_LightMissesBounds(light, model.bounds); };

    // Lights that miss the whole model are taken out once, before the tests for each surface.
    const uint32_t lightBits = FilterLights(ProjectedLightBits(), touches);
    for (worldSurface_t& surface : model.surfaces) R_CollectSurface(surface, lightBits);
    if (!LightsArePerPixel()) return;

    for (const sceneLight_t& light : frontEnd.view.lights) {
        if (!touches(light)) continue;
        BeginLight();
        for (worldSurface_t& surface : model.surfaces) R_CollectLitSurface(surface, light);
    }
}
