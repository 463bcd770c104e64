/*
 * Keeps the table that maps handles to model records, and answers questions about tags and bounds
 * through each record's kind. A name is looked up first, and only a new one gets a record and goes
 * through the loaders. Entry 0 stands for every bad handle, so R_ResetModelTable has to run before
 * anything else here.
 */
#include "renderer/models/model.h"

#include <cstring>

#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/models/iqm.h"
#include "renderer/models/md3.h"
#include "renderer/models/mdr.h"
#include "renderer/world/world.h"

namespace {

struct modelLoader_t {
    const char* extension;
    bool (*load)(const char* path, modelRecord_t& model);  // leaves the record alone when it fails
};

constexpr modelLoader_t MODEL_LOADERS[] = {{"iqm", R_RegisterIQM}, {"mdr", R_RegisterMDR}, {"md3", R_RegisterMD3}};

struct {
    std::array<modelRecord_t*, MODEL_TABLE_SIZE> table;
    int count;
} models;

std::span<modelRecord_t* const> RegisteredModels() {
    // Drops entry 0, which is no registered model. The count must be at least 1 for that.
    return std::span{models.table}.first(models.count).subspan(1);
}

void LoadInAnyFormat(modelRecord_t& model) {
    const modelLoader_t* named = std::ranges::find_if(MODEL_LOADERS, [&model](const modelLoader_t& loader) {
        return Str_EqualNoCase(Path_Extension(model.name), loader.extension);
    });
    const bool namesFormat = named != std::end(MODEL_LOADERS);
    // The format that the name asks for goes first, whatever its place in the list.
    if (namesFormat && named->load(model.name, model)) return;

    const std::string stem{namesFormat ? Path_RemoveExtension(model.name) : model.name};
    for (const modelLoader_t& loader : MODEL_LOADERS) {
        const std::string path = stem + '.' + loader.extension;
        // For `a.md3` the stem is `a`, so `a.iqm` and `a.mdr` are tried and md3 is skipped as
        // already done. A name without a known extension is kept whole, and all the loaders get
        // their turn in list order.
        if (&loader == named || !loader.load(path.c_str(), model)) continue;
        if (namesFormat)
            ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: %s not present, using %s instead\n", model.name, path.c_str());
        return;
    }
}

// Null when the table is full.
const modelRecord_t* FindOrLoad(const char* name) {
    for (const modelRecord_t* model : RegisteredModels()) {
        if (Str_Equal(model->name, name)) return model;
    }

    modelRecord_t* model = R_AllocModel();
    if (!model) {
        ri.Printf(PRINTLEVEL_WARNING, "RE_RegisterModel: R_AllocModel() failed for '%s'\n", name);
        return nullptr;
    }
    Y_strncpyz(model->name, name);
    // The record is in the table, with its name, before the load is tried. If every loader fails
    // it stays there as MODEL_BAD, and the next request for that name finds it without touching
    // the files again.
    LoadInAnyFormat(*model);
    return model;
}

std::optional<tagOrientation_t> TagForFrame(const modelRecord_t& model, int frame, std::string_view name) {
    // Tags come from the finest level, whichever level is drawn.
    if (model.kind == MODEL_MD3) return R_MD3TagForFrame(*model.md3Lods[0], frame, name);
    if (model.kind == MODEL_MDR) return R_MDRTagForFrame(*model.mdr, frame, name);
    return std::nullopt;
}

std::optional<tagOrientation_t> TagBetweenFrames(const modelRecord_t& model, int startFrame, int endFrame,
                                                 float fraction, std::string_view name) {
    if (model.kind == MODEL_IQM) return R_IQMTagOrientation(*model.iqm, startFrame, endFrame, fraction, name);

    const std::optional<tagOrientation_t> start = TagForFrame(model, startFrame, name);
    const std::optional<tagOrientation_t> end = TagForFrame(model, endFrame, name);
    // A tag missing from either frame gives no result, rather than half a blend.
    if (!start || !end) return std::nullopt;

    const auto blend = [fraction](vector3_t from, vector3_t to) { return from * (1 - fraction) + to * fraction; };
    tagOrientation_t tag = {.origin = blend(start->origin, end->origin)};
    // A blend of two unit vectors is shorter than one: halfway between (1, 0, 0) and (0, 1, 0) its
    // length is about 0.71. Each axis is therefore brought back to unit length.
    for (int i = 0; i < 3; ++i) tag.axis[i] = Vec3_Normalized(blend(start->axis[i], end->axis[i]));
    return tag;
}

}  // namespace

void R_ResetModelTable() {
    models.count = 0;
    R_AllocModel();
}

modelRecord_t* R_AllocModel() {
    if (models.count == MODEL_TABLE_SIZE) return nullptr;

    modelRecord_t& model = R_HunkNew<modelRecord_t>();
    // The index is the record's place in the table, so it serves directly as the handle.
    model.index = models.count++;
    return models.table[model.index] = &model;
}

modelRecord_t& R_ModelForHandle(refHandle_t handle) {
    // Zero, negative and too large handles all lead to entry 0, so callers get a record to read in
    // each case.
    return *models.table[handle > 0 && handle < models.count ? handle : 0];
}

refHandle_t RE_RegisterModel(const char* name) {
    if (!name || !*name) {
        ri.Printf(PRINTLEVEL_ALL, "RE_RegisterModel: NULL name\n");
        return 0;
    }
    if (std::strlen(name) >= MAX_GAME_PATH) {
        ri.Printf(PRINTLEVEL_ALL, "Model name exceeds MAX_QPATH\n");
        return 0;
    }
    const modelRecord_t* model = FindOrLoad(name);
    // A failed load and a full table both give handle 0.
    return model && model->kind != MODEL_BAD ? model->index : 0;
}

bool RE_InterpolateTag(tagOrientation_t& tag, refHandle_t handle, int startFrame, int endFrame, float fraction,
                       const char* tagName) {
    const auto found = TagBetweenFrames(R_ModelForHandle(handle), startFrame, endFrame, fraction, tagName);
    tag = found.value_or(tagOrientation_t{.axis = AXIS_IDENTITY});
    return found.has_value();
}

bounds_t RE_GetModelBounds(refHandle_t handle) {
    const modelRecord_t& model = R_ModelForHandle(handle);
    switch (model.kind) {
    case MODEL_BRUSH: return model.brush->bounds;
    case MODEL_MD3: return model.md3Lods[0]->frames[0].bounds;
    case MODEL_MDR: return model.mdr->frames[0].bounds;
    // An IQM model may come without bounds, unlike the other kinds, whose first frame is read
    // directly.
    case MODEL_IQM: return model.iqm->bounds.empty() ? bounds_t{} : model.iqm->bounds[0];
    default: return {};
    }
}

void R_ListModels() {
    int totalSize = 0;
    for (const modelRecord_t* model : RegisteredModels()) {
        // An MD3 model has a file for each level of detail; the others count as one file.
        const int files = model->kind == MODEL_MD3 ? model->lodCount : 1;
        ri.Printf(PRINTLEVEL_ALL, "%8i : (%i) %s\n", model->dataSize, files, model->name);
        totalSize += model->dataSize;
    }
    ri.Printf(PRINTLEVEL_ALL, "%8i : Total models\n", totalSize);
}
