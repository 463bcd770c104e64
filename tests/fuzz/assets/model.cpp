/*
 * Loads the same bytes under three names, one for each model format, and asks each model for a
 * tag, its bounds and its surfaces. Draw collects the surfaces in the renderer's shared lists,
 * then tessellates them one at a time into the shared batch and checks the indexes there.
 */
#include <cstdlib>

#include "base/bytes.h"
#include "fuzz/assets/one_file.h"
#include "fuzz/fuzzer.h"
#include "models/arm.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/models/model.h"
#include "renderer/models/surfaces.h"
#include "renderer/scene/front_end.h"
#include "renderer/scene/sort.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/registry.h"

namespace {

void Draw(const modelRecord_t& model) {
    Cvar_Set("r_nocull", "1");
    // Drops the surfaces of the model drawn before, which would otherwise be tessellated again.
    R_ResetSurfaceLists();
    frontEnd.scene.flags = RDFLAG_NO_WORLD_MODEL;
    sceneEntity_t& entity = backEnd.noEntity;
    entity = {{.fxFlags = RFX_WRAP_FRAMES, .model = model.index, .frameNum = INT32_MAX, .lerpBack = 0.5f}};
    if (model.kind == MODEL_MD3) R_AddMD3Surfaces(entity);
    if (model.kind == MODEL_MDR) R_MDRAddAnimSurfaces(entity);
    if (model.kind == MODEL_IQM) R_AddIQMSurfaces(entity);

    for (const sortedSurf_t& entry : R_FinishSurfaceLists().surfaces) {
        RB_BeginSurface(builtinShaders.missing, 0);
        RB_Tessellate(*entry.surface);
        for (const uint32_t index : std::span{tess.indexes}.first(tess.usedIndexes)) {
            // Valid indexes run from 0 to usedVertexes - 1, so with 4 vertexes an index of 4
            // already aborts. The comparison is by value, whatever the signs of the two types.
            if (std::cmp_greater_equal(index, tess.usedVertexes)) std::abort();
        }
    }
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const modelDesc_t arm = Test_Arm();
    return {ModelWriter_MD3(arm), ModelWriter_MDR(arm), ModelWriter_IQM(arm),
            ModelWriter_MDR(arm, {.compressed = true, .coarserLevels = {arm.meshes}})};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    Fuzz_StartRenderer("", input);
    for (const char* name : {"a.md3", "b.mdr", "c.iqm"}) {
        // Has to come before the load, as the file callback gives an empty buffer for other names.
        fuzz_file.name = name;
        const refHandle_t model = RE_RegisterModel(name);
        tagOrientation_t tag;
        RE_InterpolateTag(tag, model, -1, INT32_MAX, 0.5f, "elbow");
        RE_GetModelBounds(model);
        Draw(R_ModelForHandle(model));
    }
}
