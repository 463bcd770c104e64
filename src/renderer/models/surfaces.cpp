/*
 * Takes an entity with an MD3, MDR or IQM model and queues its visible surfaces for drawing. Each
 * of the three entry points first settles the entity's frame numbers, since the later steps index
 * frames with them, then culls, lights the entity, finds its fog and picks a shader for each
 * surface. Shadows are queued along with the surfaces. The view, its lights and the current
 * orientation come from the shared `frontEnd`, which must already be set for this entity.
 */
#include "renderer/models/surfaces.h"

#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/imports.h"
#include "renderer/models/iqm.h"
#include "renderer/models/md3.h"
#include "renderer/models/mdr.h"
#include "renderer/scene/front_end.h"
#include "renderer/scene/lighting.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/skin.h"
#include "renderer/variables.h"

namespace {

constexpr float LARGEST_LOD_SCALE = 20;

// What an IQM model without bounds counts as when its fog is chosen.
constexpr bounds_t NOMINAL_BOUNDS = {{-8, -8, -8}, {8, 8, 8}};

// In the main view such an entity shows only by its projected shadow.
bool IsMirrorOnly(const refEntity_t& entity) {
    return (entity.fxFlags & RFX_MIRROR_ONLY) && frontEnd.view.viewKind == VIEWKIND_MAIN;
}

void SettleFrames(refEntity_t& entity, size_t frameCount, const char* caller) {
    // A model without frames counts as having one, which keeps the remainder below from dividing
    // by zero.
    const int count = std::max(1, static_cast<int>(frameCount));
    if (entity.fxFlags & RFX_WRAP_FRAMES) {
        // With 10 frames, 23 becomes 3. A negative number keeps its sign, so -1 stays -1 and is
        // caught by the range test.
        entity.frameNum %= count;
        entity.oldFrameNum %= count;
    }
    const auto [lower, higher] = std::minmax(entity.frameNum, entity.oldFrameNum);
    if (lower >= 0 && higher < count) return;

    ri.Printf(PRINTLEVEL_DEVELOPER, "%s: no such frame %d to %d for '%s'\n", caller, entity.oldFrameNum,
              entity.frameNum, R_ModelForHandle(entity.model).name);
    // One bad number resets both, so the entity stands still in frame 0 instead of blending with
    // an unrelated frame.
    entity.frameNum = entity.oldFrameNum = 0;
}

// The share of half the view's height that a sphere round the bounds covers; 0 behind the eye.
float ProjectedRadius(const refEntity_t& entity, const bounds_t& bounds) {
    const viewSetup_t& view = frontEnd.view;
    const float distance = Vec3_Dot(entity.position - view.orient.origin, view.orient.axis[0]);
    if (distance <= 0) return 0;

    // Projects a point one radius above the view's axis, at the entity's depth. Its height after
    // the division by w is the share, capped at 1 for a sphere that more than fills the view.
    const vector4_t clip =
        R_ProjectToClip({0, Bounds_Radius(bounds), -distance}, MATRIX4_IDENTITY, view.projection).clip;
    return std::min(clip.y / clip.w, 1.0f);
}

int R_ModelLodForEntity(const refEntity_t& entity, const modelFrame_t& frame, int lodCount) {
    if (lodCount < 2) return 0;

    const float size = ProjectedRadius(entity, frame.bounds);
    // A size of 0 means behind the eye and selects the finest level, before the bias, rather than
    // the coarsest.
    const float coarseness = size == 0 ? 0 : 1 - size * std::min(r_lodscale->floatValue, LARGEST_LOD_SCALE);
    const int64_t level = std::max(0, Math_FloatToInt(coarseness * static_cast<float>(lodCount)));
    // With two levels, a size of 0.125 and a scale of 4, coarseness is 0.5 and the level 1. A bias
    // of 1 makes that 2, which is clamped back to 1. The sum is 64 bits wide so that an extreme
    // bias cannot overflow it.
    return static_cast<int>(std::clamp<int64_t>(level + r_lodbias->intValue, 0, lodCount - 1));
}

bounds_t Union(bounds_t a, const bounds_t& b) {
    // Adding the two corners of `b` is enough to enclose the whole box.
    Bounds_AddPoint(b.mins, a);
    Bounds_AddPoint(b.maxs, a);
    return a;
}

bool IsBoxVisible(const bounds_t& bounds) {
    const cullResult_t result = R_CullBoxLocal(bounds);
    ++frontEnd.counters.models.box[result];
    return result != CULLED_OUTSIDE;
}

// The frames' spheres settle most cases, unless the entity's axes would stretch them.
bool IsVisible(const refEntity_t& entity, const modelFrame_t& frame, const modelFrame_t& oldFrame) {
    if (!entity.scaledAxes) {
        cullResult_t result = R_CullSphereLocal(frame.localOrigin, frame.radius);
        // When the two frames disagree, neither answer holds for the blend between them, so the
        // case goes on to the box test. The second sphere is skipped if both frames are the same.
        if (&oldFrame != &frame && R_CullSphereLocal(oldFrame.localOrigin, oldFrame.radius) != result)
            result = CULLED_CROSSING;
        ++frontEnd.counters.models.sphere[result];
        if (result != CULLED_CROSSING) return result == CULLED_INSIDE;
    }
    return IsBoxVisible(Union(frame.bounds, oldFrame.bounds));
}

// Shadows need the light's direction even where the entity itself is not drawn.
void LightEntity(sceneEntity_t& entity) {
    if (!IsMirrorOnly(entity) || cg_shadows->intValue >= SHADOWS_STENCIL) R_LightEntity(frontEnd.scene, entity);
}

const shaderRecord_t& ShaderFromSkin(const skinRecord_t& skin, const modelSurface_t& surface) {
    const shaderRecord_t* shader = R_SkinShaderForSurface(skin, surface.name);
    if (!shader) shader = builtinShaders.missing;
    // Only MD3 surfaces report a shader that is absent or defaulted; the others use it silently.
    if (surface.kind != SK_MD3) return *shader;

    if (shader == builtinShaders.missing)
        ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: no shader for surface %s in skin %s\n", surface.name, skin.name);
    else if (shader->isDefaulted)
        ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: shader %s in skin %s not found\n", shader->name, skin.name);
    return *shader;
}

const shaderRecord_t& ChooseShader(const refEntity_t& entity, const modelSurface_t& surface) {
    // The entity's own shader overrides a skin, and a loaded skin overrides the shaders that came
    // with the surface.
    if (entity.shader) return *R_GetShaderByHandle(entity.shader);
    if (R_IsLoadedSkin(entity.skin)) return ShaderFromSkin(R_SkinForHandle(entity.skin), surface);
    if (surface.shaders.empty()) return *builtinShaders.missing;
    // The unsigned cast keeps the remainder in range for negative indexes too: of four shaders, 5
    // picks number 1 and -1 picks number 3.
    return *surface.shaders[static_cast<uint32_t>(entity.skinIndex) % surface.shaders.size()];
}

void PushShadow(const refEntity_t& entity, const modelSurface_t& surface) {
    // These flags only stop stencil volumes. A projected shadow depends on RFX_SHADOW_PLANE alone.
    const bool castsVolume = !IsMirrorOnly(entity) && !(entity.fxFlags & (RFX_NO_SHADOW | RFX_DEPTH_HACK));
    if (cg_shadows->intValue == SHADOWS_STENCIL && castsVolume)
        R_PushSurface(surface, *builtinShaders.stencilShadow, 0);
    else if (cg_shadows->intValue == SHADOWS_PROJECTED && (entity.fxFlags & RFX_SHADOW_PLANE))
        R_PushSurface(surface, *builtinShaders.projectionShadow, 0);
}

void PushWithShadow(const refEntity_t& entity, const modelSurface_t& surface, const shaderRecord_t& shader, int fog) {
    // Must come before the return below, or a mirror-only entity would lose its projected shadow
    // in the main view.
    if (fog == 0 && shader.sort == SORT_OPAQUE) PushShadow(entity, surface);
    if (IsMirrorOnly(entity)) return;

    R_PushSurface(surface, shader, fog);
    frontEnd.needsScreenMap |= shader.usesScreenMap;
}

// The view's lights that reach the box, when models are lit for each pixel.
std::span<const sceneLight_t* const> FindLights(const refEntity_t& entity, const bounds_t& bounds,
                                                std::span<const sceneLight_t*, MAX_SCENE_LIGHTS> store) {
    if (r_dlightMode->intValue < DLIGHT_ALL_PIXELS || IsMirrorOnly(entity)) return {};

    size_t count = 0;
    // The bounds are in the model's own space, so the lights are brought there before they are
    // compared.
    R_LightsToLocal(frontEnd.view.lights, frontEnd.orient);
    for (const sceneLight_t& light : frontEnd.view.lights) {
        if (!R_LightMissesBounds(light, bounds)) store[count++] = &light;
    }
    // The result points into the caller's array, which has to outlive it.
    return store.first(count);
}

int FogForFrame(const refEntity_t& entity, const modelFrame_t& frame) {
    return R_FogForSphere(entity.position + frame.localOrigin, frame.radius);
}

int R_IQMFogVolume(const refEntity_t& entity, const iqmModelData_t& model) {
    // The frame number must have been settled, as it indexes the bounds directly.
    const bounds_t& box = model.bounds.empty() ? NOMINAL_BOUNDS : model.bounds[entity.frameNum];
    // The sphere encloses the box: its radius is half the diagonal, about 13.9 for the nominal
    // bounds.
    return R_FogForSphere(entity.position + (box.mins + box.maxs) / 2, Vec3_Distance(box.mins, box.maxs) / 2);
}

}  // namespace

void R_AddMD3Surfaces(sceneEntity_t& entity) {
    const modelRecord_t& record = R_ModelForHandle(entity.model);
    const std::span<const modelFrame_t> finest = record.md3Lods[0]->frames;
    // Settled against the finest level, whose frame then decides the level. The numbers are
    // clamped again for the level chosen: frame 9 becomes 4 where only 5 exist.
    SettleFrames(entity, finest.size(), "R_AddMD3Surfaces");

    // A coarser level is a file of its own, and may have fewer frames.
    const md3Model_t& model = *record.md3Lods[R_ModelLodForEntity(entity, finest[entity.frameNum], record.lodCount)];
    const modelFrame_t& frame = model.frames[Mesh_ClampFrame(entity.frameNum, model.frames.size())];
    const modelFrame_t& oldFrame = model.frames[Mesh_ClampFrame(entity.oldFrameNum, model.frames.size())];
    if (!IsVisible(entity, frame, oldFrame)) return;

    LightEntity(entity);
    std::array<const sceneLight_t*, MAX_SCENE_LIGHTS> lightStore;
    const std::span lights = FindLights(entity, Union(frame.bounds, oldFrame.bounds), lightStore);
    const int fog = FogForFrame(entity, frame);
    for (const md3Surface_t& surface : model.surfaces) {
        const shaderRecord_t& shader = ChooseShader(entity, surface);
        PushWithShadow(entity, surface, shader, fog);
        // Only a shader with a light stage gets an extra surface for each light that reaches the
        // model.
        if (shader.lightStage == NO_LIGHT_STAGE) continue;
        for (const sceneLight_t* light : lights) R_PushLitSurface(*light, surface, shader, fog);
    }
}

void R_MDRAddAnimSurfaces(sceneEntity_t& entity) {
    const modelRecord_t& record = R_ModelForHandle(entity.model);
    const mdrModel_t& model = *record.mdr;
    SettleFrames(entity, model.frames.size(), "R_MDRAddAnimSurfaces");
    const modelFrame_t& frame = model.frames[entity.frameNum];
    // A model without levels has to leave here, since level 0 would still be chosen and looked up
    // below.
    if (!IsVisible(entity, frame, model.frames[entity.oldFrameNum]) || model.lods.empty()) return;

    LightEntity(entity);
    const int fog = FogForFrame(entity, frame);
    for (const mdrSurface_t& surface : model.lods[R_ModelLodForEntity(entity, frame, record.lodCount)])
        PushWithShadow(entity, surface, ChooseShader(entity, surface), fog);
}

void R_AddIQMSurfaces(sceneEntity_t& entity) {
    const iqmModelData_t& model = *R_ModelForHandle(entity.model).iqm;
    SettleFrames(entity, model.frameCount, "R_AddIQMSurfaces");
    // Without bounds there is nothing to test, so such a model is always queued.
    if (!model.bounds.empty() && !IsBoxVisible(Union(model.bounds[entity.frameNum], model.bounds[entity.oldFrameNum])))
        return;

    LightEntity(entity);
    const int fog = R_IQMFogVolume(entity, model);
    for (const iqmSurface_t& surface : model.surfaces)
        PushWithShadow(entity, surface, ChooseShader(entity, surface), fog);
}
