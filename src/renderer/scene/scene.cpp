/*
 * Collects the entities, lights and polygons that the client adds, and renders them as scenes. The
 * RE_Add functions append to fixed stores that fill up over a whole frame, and R_RenderScene
 * describes the records since the last RE_BeginScene as spans, draws the main view and starts the
 * next scene. Earlier scenes' records stay where they are until R_ResetSceneStore, so spans into
 * them hold for the rest of the frame.
 */
#include "renderer/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/error.h"
#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/backend/commands.h"
#include "renderer/grey.h"
#include "renderer/imports.h"
#include "renderer/scene/front_end.h"
#include "renderer/scene/sort.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"
#include "renderer/world/world.h"

namespace {

// The records of one frame. The current scene's are the last ones.
template <class T>
struct frameStore_t {
    std::span<T> records;
    size_t first = 0;
    size_t used = 0;

    size_t Room() const { return records.size() - used; }
    // Does not check for space; callers test Room() first.
    T& Append() { return records[used++]; }
    std::span<T> Scene() const { return records.subspan(first, used - first); }
};

struct {
    frameStore_t<sceneEntity_t> entities;
    frameStore_t<sceneLight_t> lights;
    frameStore_t<scenePoly_t> polys;
    frameStore_t<polyVertex_t> polyVertexes;
    bool warnedOfNaN = false;
} store;

// Needs at least one vertex. Index 0 stands for no fog, so the search starts at 1, and the first
// fog volume that touches the polygon's box wins.
int FogForPolygon(std::span<const polyVertex_t> vertexes) {
    if (!renderer.world) return 0;

    bounds_t bounds = {vertexes[0].position, vertexes[0].position};
    for (const polyVertex_t& vertex : vertexes) Bounds_AddPoint(vertex.position, bounds);

    const std::span fogs = renderer.world->fogs;
    for (size_t i = 1; i < fogs.size(); ++i)
        if (Bounds_Intersect(bounds, fogs[i].bounds)) return static_cast<int>(i);
    return 0;
}

void AddLight(sceneLight_t light) {
    // Written as a negation so that a radius of NaN is turned away along with zero and negative
    // ones.
    if (!renderer.isRegistered || store.lights.Room() == 0 || !(light.radius > 0)) return;

    if (r_dlightMode->intValue != DLIGHT_PROJECTED) {
        light.radius *= r_dlightScale->floatValue;
        light.color *= r_dlightIntensity->floatValue;
    }
    light.color = R_MixWithGrey(light.color, 1 - r_dlightSaturation->floatValue);
    store.lights.Append() = light;
}

sceneState_t DescribeScene(const sceneDef_t& definition) {
    const bool hasLights = r_dynamiclight->intValue && video.config.hardware_type != HARDWARE_VERTEX_LIGHT_ONLY;
    // The spans point into the stores, so what is written to an entity, such as its lighting, is
    // kept for later views of the scene.
    return {definition, definition.timeMs * 0.001, store.entities.Scene(),
            hasLights ? store.lights.Scene() : std::span<sceneLight_t>{}, store.polys.Scene()};
}

viewSetup_t MainView(const sceneState_t& scene) {
    viewSetup_t view = {};
    view.scX = view.vpX = scene.x;
    // Turns a y that counts from the top into one that counts from the bottom: with a render
    // height of 1080, a scene at y = 100 that is 200 high starts at 1080 - 300 = 780.
    view.scY = view.vpY = Math_WrapSubtract(video.config.render_height, Math_WrapAdd(scene.y, scene.height));
    view.scWidth = view.vpWidth = scene.width;
    view.scHeight = view.vpHeight = scene.height;
    view.fovX = scene.fovX;
    view.fovY = scene.fovY;
    view.visOrigin = view.orient.origin = scene.eyeOrigin;
    view.orient.axis = scene.eyeAxes;
    view.eye = frontEnd.eye;
    view.lights = scene.lights;
    return view;
}

}  // namespace

void R_InitSceneStore() {
    store.entities = {R_HunkArray<sceneEntity_t>(MAX_REFENTITIES, HUNK_HIGH)};
    store.lights = {R_HunkArray<sceneLight_t>(MAX_SCENE_LIGHTS, HUNK_HIGH)};
    // A negative setting would turn into a huge size, so it counts as 0 and the store simply has
    // no room.
    store.polys = {R_HunkArray<scenePoly_t>(std::max(r_maxpolys->intValue, 0), HUNK_HIGH)};
    store.polyVertexes = {R_HunkArray<polyVertex_t>(std::max(r_maxpolyverts->intValue, 0), HUNK_HIGH)};
    R_InitSurfaceLists();
}

void R_ResetSceneStore() {
    store.entities.used = store.lights.used = store.polys.used = store.polyVertexes.used = 0;
    // Has to follow the line above: it brings each first back to 0, and a first greater than used
    // would make the length in Scene() wrap around.
    RE_BeginScene();
    R_ResetSurfaceLists();
}

void RE_BeginScene() {
    store.entities.first = store.entities.used;
    store.lights.first = store.lights.used;
    // The vertex store needs no such mark, as each polygon carries the span of its own vertexes.
    store.polys.first = store.polys.used;
}

void RE_AddRefEntityToScene(const refEntity_t& entity, bool shaderTimeIsMs) {
    if (!renderer.isRegistered) return;

    if (store.entities.Room() == 0) {
        ri.Printf(PRINTLEVEL_DEVELOPER, "RE_AddRefEntityToScene: Dropping refEntity, reached MAX_REFENTITIES\n");
        return;
    }
    if (std::isnan(entity.position.x) || std::isnan(entity.position.y) || std::isnan(entity.position.z)) {
        // The flag outlasts the frame, so the warning comes once and later NaN entities are
        // dropped silently.
        if (!std::exchange(store.warnedOfNaN, true)) {
            ri.Printf(PRINTLEVEL_WARNING,
                      "RE_AddRefEntityToScene passed a refEntity which has an origin with a NaN component\n");
        }
        return;
    }
    if (entity.kind > REFENT_PORTAL_SURFACE)
        Com_Error(ERROR_DROP, "RE_AddRefEntityToScene: bad reType %i", entity.kind);

    // The members not listed become zero. That clears lightingDone in a slot used in an earlier
    // frame, without which R_LightEntity would skip the new entity.
    store.entities.Append() = {entity, shaderTimeIsMs};
}

void RE_AddPolyToScene(refHandle_t shader, int vertexesEach, std::span<const polyVertex_t> vertexes) {
    if (!renderer.isRegistered || vertexesEach <= 0) return;

    const size_t count = vertexesEach;
    // Ten vertexes at four each make two polygons, and the two left over are ignored. If a store
    // fills up midway, the polygons already added stay.
    for (; vertexes.size() >= count; vertexes = vertexes.subspan(count)) {
        if (store.polyVertexes.Room() < count || store.polys.Room() == 0) {
            ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: RE_AddPolyToScene: r_max_polys or r_max_polyverts reached\n");
            return;
        }
        const std::span copy = store.polyVertexes.records.subspan(store.polyVertexes.used, count);
        store.polyVertexes.used += count;
        std::copy_n(vertexes.begin(), count, copy.begin());
        store.polys.Append() = {{SK_POLY}, shader, FogForPolygon(copy), copy};
    }
}

void RE_AddDlightToScene(vector3_t origin, float intensity, vector3_t color) {
    AddLight({origin, origin, color, intensity});
}

void RE_AddAdditiveDlightToScene(vector3_t origin, float intensity, vector3_t color) {
    AddLight({.origin = origin, .endPoint = origin, .color = color, .radius = intensity, .isAdditive = true});
}

void RE_AddLinearLightToScene(vector3_t start, vector3_t end, float intensity, vector3_t color) {
    // Equal ends make an ordinary point light.
    AddLight({.origin = start, .endPoint = end, .color = color, .radius = intensity, .isLinear = start != end});
}

void R_RenderScene(const sceneDef_t& scene) {
    if (!renderer.isRegistered || r_norefresh->intValue) return;

    const int64_t start = ri.Microseconds();
    frontEnd.scene = DescribeScene(scene);
    if (frontEnd.scene.HasWorld() && !renderer.world) Com_Error(ERROR_DROP, "R_RenderScene: NULL worldmodel");
    ++frontEnd.sceneNumber;

    const commandMark_t mark = R_MarkCommandList();
    if (scene.width > 0 && scene.height > 0) R_DrawView(MainView(frontEnd.scene));
    // The exchange comes first, so the request is cleared even when the other conditions prevent
    // the repeat. The mark was taken before the views were drawn, so that it precedes their
    // commands.
    if (std::exchange(frontEnd.needsScreenMap, false) && mark.followsDrawBuffer && vk_caps.offscreen)
        R_RepeatViewsForScreenMap(mark);

    RE_BeginScene();
    frontEnd.counters.usec += ri.Microseconds() - start;
}
