// The table of everything that can be drawn by a model handle. Records and data lie on the hunk.
#pragma once

#include <array>

#include "abi/scene.h"
#include "abi/tag.h"
#include "base/path.h"

struct brushModel_t;
struct iqmModelData_t;
struct md3Model_t;
struct mdrModel_t;

constexpr int MODEL_TABLE_SIZE = 1024;
constexpr int MD3_LOD_LIMIT = 3;

enum modelKind_t { MODEL_BAD, MODEL_BRUSH, MODEL_MD3, MODEL_MDR, MODEL_IQM };

struct modelRecord_t {
    char name[MAX_GAME_PATH];
    modelKind_t kind;
    refHandle_t index;  // its handle
    int dataSize;
    int lodCount;

    // The one that its kind names is set.
    brushModel_t* brush;
    std::array<const md3Model_t*, MD3_LOD_LIMIT> md3Lods;  // the first `lodCount` of them, the finest first
    const mdrModel_t* mdr;
    const iqmModelData_t* iqm;
};

// Leaves only entry 0, which is bad.
void R_ResetModelTable();

// Appends an empty record; null when the table is full.
modelRecord_t* R_AllocModel();

// Entry 0 for a bad handle.
modelRecord_t& R_ModelForHandle(refHandle_t handle);

// Loads the file, or the same name in another format. 0 on failure, which is remembered.
refHandle_t RE_RegisterModel(const char* name);

// The tag between two frames. Without such a tag it is the identity, and the result false.
bool RE_InterpolateTag(tagOrientation_t& tag, refHandle_t handle, int startFrame, int endFrame, float fraction,
                       const char* tagName);

// Of the first frame; zero for a model that has none.
bounds_t RE_GetModelBounds(refHandle_t handle);

// The command `modellist`.
void R_ListModels();
