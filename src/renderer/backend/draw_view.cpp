/*
 * Draws one view of a scene from its sorted surfaces. BeginView copies the scene and view into
 * `backEnd`, which the later steps share. DrawSurfaces then gathers runs of surfaces with equal
 * keys into batches and switches entity between them. With backEnd.light set, the same function
 * draws the surfaces lit by that one light. RB_DrawView orders these passes around the sun,
 * shadows and flares.
 */
#include <algorithm>
#include <bit>
#include <optional>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/backend/commands.h"
#include "renderer/backend/debug_draw.h"
#include "renderer/backend/shadows.h"
#include "renderer/backend/sky.h"
#include "renderer/scene/lighting.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/registry.h"
#include "renderer/variables.h"
#include "renderer/vulkan/flares.h"
#include "renderer/vulkan/frame.h"

namespace {

constexpr float SUN_SCALE = 0.1f;

sceneEntity_t& EntityOf(int entityNumber) {
    return entityNumber == ENTITY_NUMBER_WORLD ? backEnd.noEntity : backEnd.scene.entities[entityNumber];
}

void SetEntity(sceneEntity_t& entity) {
    backEnd.entity = &entity;
    backEnd.depthRange = entity.fxFlags & RFX_DEPTH_HACK ? DEPTH_RANGE_WEAPON : DEPTH_RANGE_NORMAL;
    // The orientation must be set before the lights below, which are moved into the entity's space
    // by it.
    RB_SetOrientation(backEnd.DrawsWorld() ? backEnd.view.world : R_EntityOrientation(entity, backEnd.view));

    // The offset's bits hold either a float in seconds or a whole number of milliseconds. With
    // 1500 of the latter and a scene time of 10000 ms, the entity's time is 10 - 1.5 = 8.5
    // seconds.
    const double offset = entity.shaderTimeIsMs ? std::bit_cast<int32_t>(entity.timeOffset) * 0.001 : entity.timeOffset;
    backEnd.scene.timeSeconds = backEnd.scene.timeMs * 0.001 - offset;

    if (backEnd.light)
        R_LightsToLocal({backEnd.light, 1}, backEnd.orient);
    else if (r_dlightMode->intValue == DLIGHT_PROJECTED)
        R_LightsToLocal(backEnd.scene.lights, backEnd.orient);
}

// Draws surfaces in their order, a batch for each run with one key. Runs of a shader that may be merged, such as that
// of smoke puffs, go on across entities.
void DrawSurfaces(std::span<const sortedSurf_t> surfaces) {
    const bool skipsWeapons = vk_current_pass() == RENDER_PASS_SCREENMAP;
    std::optional<surfSortKey_t> previousKey;

    for (const sortedSurf_t& entry : surfaces) {
        if (entry.key != previousKey) {
            const splitSortKey_t key = R_SplitSortKey(entry.key);
            sceneEntity_t& entity = EntityOf(key.entityNumber);
            // previousKey stays as it was, so the next run is compared with the last one drawn,
            // not with the one skipped.
            if (skipsWeapons && entity.fxFlags & RFX_DEPTH_HACK) continue;

            // The exclusive or leaves the bits in which the keys differ. Runs merge when these all
            // belong to the entity number, so shader and fog are the same.
            const bool merges =
                previousKey && key.shader->entityMergable && ((entry.key ^ *previousKey) & ~KEY_ENTITY_MASK) == 0;
            // The old batch is drawn before SetEntity changes the orientation and time it was
            // gathered under.
            if (!merges) RB_EndSurface();
            // The first run sets its entity even if it is the current one, since the view or the
            // light may have changed since.
            if (!previousKey || &entity != backEnd.entity) SetEntity(entity);

            if (merges)
                RB_UpdateShaderTime();
            else
                RB_BeginSurface(key.shader, key.fog);
            previousKey = entry.key;
        }
        // In a light pass `lights` is the index of one light rather than a mask, so it must not
        // reach the batch as bits.
        RB_Tessellate(*entry.surface, backEnd.light ? 0 : entry.lights);
    }
    RB_EndSurface();
}

void RB_DynamicLightPass(std::span<const sortedSurf_t> lit) {
    while (!lit.empty()) {
        const uint32_t light = lit[0].lights;
        const auto end =
            std::partition_point(lit.begin(), lit.end(), [&](auto entry) { return entry.lights == light; });

        backEnd.light = &backEnd.view.lights[light];
        DrawSurfaces({lit.begin(), end});
        lit = {end, lit.end()};
    }
    backEnd.light = nullptr;
}

void BeginView(const drawSurfacesCommand_t& command) {
    // What is still gathered belongs to the state that is about to be replaced.
    RB_EndSurface();
    backEnd.scene = command.scene;
    backEnd.view = command.view;
    backEnd.is2D = false;
    backEnd.skyDrawnInView = false;
    backEnd.hyperspaceView = command.scene.flags & RDFLAG_HYPERSPACE;

    vk_set_view(backEnd.view);
    vk_clear_depth_attachment(true);
    if (backEnd.hyperspaceView) {
        // The grey follows the low byte of the time and repeats every 256 ms: 300 ms gives 44 /
        // 255, or about 0.17.
        const float grey = static_cast<float>(static_cast<uint8_t>(command.scene.timeMs)) / UINT8_MAX;
        vk_clear_color_attachment({grey, grey, grey, 1});
    }

    backEnd.counters.surfaces += static_cast<int>(command.lists.surfaces.size());
    backEnd.counters.overdraw += static_cast<double>(command.view.scWidth) * command.view.scHeight;
}

}  // namespace

void RB_DrawView(const drawSurfacesCommand_t& command) {
    BeginView(command);

    // Dynamic light falls on what is solid, before fog and all that is translucent are drawn over it.
    const std::span surfaces = command.lists.surfaces;
    // Relies on the surfaces being sorted by their shader's `sort`, as it searches for the first
    // one at SORT_FOG or beyond.
    const auto translucent = std::partition_point(surfaces.begin(), surfaces.end(), [](const sortedSurf_t& entry) {
        return R_SplitSortKey(entry.key).shader->sort < SORT_FOG;
    });
    const bool lightsComeLast = translucent == surfaces.end();

    DrawSurfaces({surfaces.begin(), translucent});
    if (!lightsComeLast) RB_DynamicLightPass(command.lists.lit);
    DrawSurfaces({translucent, surfaces.end()});
    // The sun, shadows and flares must not inherit the last surface's entity, with its orientation
    // and depth range.
    SetEntity(backEnd.noEntity);

    if (r_drawSun->intValue) RB_DrawSun(SUN_SCALE, *builtinShaders.sun);
    RB_ShadowFinish();
    RB_DrawVisibleFlares();
    if (lightsComeLast) RB_DynamicLightPass(command.lists.lit);

    // The light pass may have left another entity set.
    SetEntity(backEnd.noEntity);
    if (r_debugSurface->intValue) RB_DrawDebugSurface();
    if (command.endsScreenMapPass) vk_begin_main_render_pass();
    backEnd.viewDrawnThisFrame = true;
}
