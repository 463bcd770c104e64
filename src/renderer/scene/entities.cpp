/*
 * Adds what a view shows of the scene's entities. R_AddEntitySurfaces makes each in turn the
 * current one and hands it by kind to AddModel or AddEffect, which push a surface or pass the
 * entity on to the code for its model format. The outcome depends on frontEnd.view and on the
 * entity number and orientation set along the way.
 */
#include "base/error.h"
#include "renderer/models/model.h"
#include "renderer/models/surfaces.h"
#include "renderer/scene/front_end.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/world/world.h"

namespace {

constexpr surface_t ENTITY_SURFACE = {SK_ENTITY};

bool IsHiddenBody(const refEntity_t& entity) {
    return entity.fxFlags & RFX_MIRROR_ONLY && frontEnd.view.viewKind == VIEWKIND_MAIN;
}

void AddEffect(const refEntity_t& entity) {
    if (IsHiddenBody(entity)) return;

    const int fog = entity.fxFlags & RFX_NO_FOG ? 0 : R_FogForSphere(entity.position, entity.spriteRadius);
    R_PushSurface(ENTITY_SURFACE, *R_GetShaderByHandle(entity.shader), fog);
}

// A hidden body may still cast a shadow, so each format decides about it.
void AddModel(sceneEntity_t& entity) {
    // Comes first, because the local culling tests measure in this space.
    frontEnd.orient = R_EntityOrientation(entity, frontEnd.view);

    const modelRecord_t& model = R_ModelForHandle(entity.model);
    switch (model.kind) {
    case MODEL_BRUSH: return R_CollectBrushModel(*model.brush, entity);
    case MODEL_MD3: return R_AddMD3Surfaces(entity);
    case MODEL_MDR: return R_MDRAddAnimSurfaces(entity);
    case MODEL_IQM: return R_AddIQMSurfaces(entity);
    case MODEL_BAD:
        // No format code decides here, so the hidden body is checked on the spot. The placeholder
        // goes in without fog.
        if (!IsHiddenBody(entity)) R_PushSurface(ENTITY_SURFACE, *builtinShaders.missing, 0);
        return;
    }
}

}  // namespace

int R_FogForSphere(vector3_t center, float radius) {
    if (!frontEnd.scene.HasWorld()) return 0;

    const std::span fogs = renderer.world->fogs;
    // Entry 0 is passed over because 0 is the answer for no fog.
    for (size_t i = 1; i < fogs.size(); ++i) {
        const auto overlaps = [&](int axis) {
            // Strict on both sides: a sphere at 100 with radius 10 does not overlap a fog that
            // starts at 110.
            return center[axis] - radius < fogs[i].bounds.maxs[axis] &&
                   center[axis] + radius > fogs[i].bounds.mins[axis];
        };
        if (overlaps(0) && overlaps(1) && overlaps(2)) return static_cast<int>(i);
    }
    return 0;
}

void R_AddEntitySurfaces() {
    for (sceneEntity_t& entity : frontEnd.scene.entities) {
        if (entity.fxFlags & RFX_NOT_IN_MIRRORS && frontEnd.view.viewKind != VIEWKIND_MAIN) continue;
        // Set before anything is pushed, as surfaces go to the current entity. It is the index in
        // the scene's list, so skipped entities still use up a number.
        frontEnd.entityNumber = static_cast<int>(&entity - frontEnd.scene.entities.data());

        switch (entity.kind) {
        case REFENT_PORTAL_SURFACE: break;
        case REFENT_MODEL: AddModel(entity); break;
        case REFENT_SPRITE:
        case REFENT_BEAM:
        case REFENT_RAIL_CORE:
        case REFENT_RAIL_RINGS:
        case REFENT_LIGHTNING: AddEffect(entity); break;
        default: Com_Error(ERROR_DROP, "R_AddEntitySurfaces: Bad reType");
        }
    }
}
