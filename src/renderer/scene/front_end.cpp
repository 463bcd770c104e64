#include "renderer/scene/front_end.h"

#include "base/error.h"
#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/backend/commands.h"
#include "renderer/frame.h"
#include "renderer/scene/portal.h"
#include "renderer/scene/sort.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

constexpr float FAR_DISTANCE_WITHOUT_WORLD = 2048;

void BeginView(const viewSetup_t& setup) {
    viewSetup_t& view = frontEnd.view = setup;
    view.sceneNumber = frontEnd.sceneNumber;
    view.frameNumber = renderer.frameNumber;
    view.world = R_ViewerOrientation(view);
    R_SetupProjection(view);

    frontEnd.viewCount = Math_WrapAdd(frontEnd.viewCount, 1);
    frontEnd.entityNumber = ENTITY_NUMBER_WORLD;
    frontEnd.orient = view.world;
}

// To the farthest corner of what is visible.
float FarDistance(const viewSetup_t& view) {
    if (!frontEnd.scene.HasWorld()) return FAR_DISTANCE_WITHOUT_WORLD;

    const vector3_t toMins = view.visibleBounds.mins - view.orient.origin;
    const vector3_t toMaxs = view.visibleBounds.maxs - view.orient.origin;
    return Bounds_Radius({toMins, toMaxs});
}

// The portals sort first. One view is the limit, unless each can be confined to its own part of a cleared frame.
bool DrawPortalViews(std::span<const sortedSurf_t> surfaces) {
    bool anyDrawn = false;
    for (const sortedSurf_t& entry : surfaces) {
        const shaderRecord_t& shader = *R_SplitSortKey(entry.key).shader;
        if (shader.sort > SORT_PORTAL) break;
        if (shader.sort == SORT_UNDECIDED) Com_Error(ERROR_DROP, "Shader '%s'with sort == SS_BAD", shader.name);

        anyDrawn |= R_TryPortalView(entry);
        if (anyDrawn && (r_portalOnly->intValue || !R_UsesFastSky())) break;
    }
    return anyDrawn;
}

}  // namespace

void R_DrawView(const viewSetup_t& view) {
    BeginView(view);
    R_CollectWorld();
    for (const scenePoly_t& poly : frontEnd.scene.polys)
        R_PushSurface(poly, *R_GetShaderByHandle(poly.shader), poly.fog);

    // The entities' levels of detail need the whole projection, and that needs to know how far the world reaches.
    frontEnd.view.zFar = FarDistance(frontEnd.view);
    R_SetupProjectionDepth(frontEnd.view);
    if (r_drawentities->intValue) R_AddEntitySurfaces();

    const surfaceLists_t lists = R_FinishSurfaceLists();
    if (DrawPortalViews(lists.surfaces) && r_portalOnly->intValue) return;
    R_QueueCommand(drawSurfacesCommand_t{.scene = frontEnd.scene, .view = frontEnd.view, .lists = lists});
}
