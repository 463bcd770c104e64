// A renderer without a device, and a view from (-100, 0, 0) along +x to add model entities to.
#pragma once

#include <gmock/gmock.h>

#include "models/arm.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/models/model.h"
#include "renderer/models/surfaces.h"
#include "renderer/scene/front_end.h"
#include "renderer/scene/sort.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/registry.h"
#include "renderer_fixture/test_renderer.h"

using fileBytes_t = std::vector<uint8_t>;

// Pairs a file name with the writer that turns a model description into that format's bytes. The
// writer is a plain function pointer, so a lambda fits here only while it captures nothing.
struct modelFormat_t {
    const char* fileName;
    fileBytes_t (*write)(const modelDesc_t&);
};

// The MDR writer takes options as a second argument, so two lambdas bring it to the common
// signature, one of them asking for compression. The names differ, so the formats can be loaded
// side by side.
constexpr modelFormat_t MODEL_FORMATS[] = {
    {"arm.md3", ModelWriter_MD3},
    {"arm.mdr", [](const modelDesc_t& model) { return ModelWriter_MDR(model); }},
    {"compressed.mdr", [](const modelDesc_t& model) { return ModelWriter_MDR(model, {.compressed = true}); }},
    {"arm.iqm", ModelWriter_IQM},
};

class ModelTest : public testing::Test {
protected:
    // Images and shader text go in before the renderer starts. The world orientation is computed
    // from the view's origin and axes, so it follows their assignment.
    ModelTest() {
        test.AddImage("skin", RGBA_WHITE);
        test.AddImage("other", RGBA_WHITE);
        test.AddShaders("projectionShadow { { map skin } }");
        test.StartWithoutDevice();

        frontEnd.scene.flags = RDFLAG_NO_WORLD_MODEL;
        frontEnd.view = {.orient = {.origin = {-100, 0, 0}, .axis = AXIS_IDENTITY}, .fovX = 90, .fovY = 90};
        frontEnd.view.world = R_ViewerOrientation(frontEnd.view);
        R_SetupProjection(frontEnd.view);
        // Drops what start-up printed, so that a test can later compare the output with an empty
        // string.
        Test_TakeOutput();
    }

    refHandle_t Load(const std::string& name, const fileBytes_t& file) {
        test.core.AddFile(name, file);
        return RE_RegisterModel(name.c_str());
    }

    // Takes the entity by value because it overwrites the axes, which the tests leave unset. An
    // entity whose model is of another kind adds nothing and gives empty lists.
    surfaceLists_t Collect(refEntity_t described) {
        described.axes = AXIS_IDENTITY;
        backEnd.noEntity = {described};
        frontEnd.orient = R_EntityOrientation(described, frontEnd.view);

        const modelKind_t kind = R_ModelForHandle(described.model).kind;
        if (kind == MODEL_MD3) R_AddMD3Surfaces(backEnd.noEntity);
        if (kind == MODEL_MDR) R_MDRAddAnimSurfaces(backEnd.noEntity);
        if (kind == MODEL_IQM) R_AddIQMSurfaces(backEnd.noEntity);
        return R_FinishSurfaceLists();
    }

    // Leaves the entity's surfaces in the batch.
    void Tessellate(const refEntity_t& entity) {
        RB_BeginSurface(builtinShaders.missing, 0);
        for (const sortedSurf_t& entry : Collect(entity).surfaces) RB_Tessellate(*entry.surface);
    }

    TestRenderer test;
};

// Compares by distance, strictly below 0.02, so expected values rounded to two or three decimals
// are close enough.
MATCHER_P(IsNear, expected, "") {
    *result_listener << arg.x << ' ' << arg.y << ' ' << arg.z;
    return Vec3_Distance(arg, expected) < 0.02f;
}
