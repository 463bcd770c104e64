// Clip handles, and the temporary model that stands for an entity's box or capsule.
#include <array>

#include "base/error.h"
#include "collision/clip_map.h"
#include "formats/map_file.h"

namespace {

// Modules see these planes in traces, with the odd types of those that face backwards.
constexpr int NEGATIVE_TYPES = PLANETYPE_NONAXIAL;
constexpr std::array<clipBrushSide_t, BRUSH_AXIAL_SIDES> BOX_SIDES = {{
    {{{1, 0, 0}, 0, PLANETYPE_X, 0}},
    {{{-1, 0, 0}, 0, NEGATIVE_TYPES + PLANETYPE_X, 1}},
    {{{0, 1, 0}, 0, PLANETYPE_Y, 0}},
    {{{0, -1, 0}, 0, NEGATIVE_TYPES + PLANETYPE_Y, 2}},
    {{{0, 0, 1}, 0, PLANETYPE_Z, 0}},
    {{{0, 0, -1}, 0, NEGATIVE_TYPES + PLANETYPE_Z, 4}},
}};

// It owes nothing to the map, so it is sound without one.
struct tempModel_t {
    std::array<clipBrushSide_t, BRUSH_AXIAL_SIDES> sides = BOX_SIDES;
    clipBrush_t brush = {.contents = CONTENTS_BODY, .sides = sides};
    clipBrush_t* brushes[1] = {&brush};
    clipModel_t model = {.leaf = {.brushes = brushes}};
} temp;

}  // namespace

int CM_NumInlineModels() {
    return static_cast<int>(cm.subModels.size());
}

clipHandle_t CM_InlineModel(int index) {
    if (index < 0 || index >= CM_NumInlineModels()) Com_Error(ERROR_DROP, "CM_InlineModel: bad number");
    return index;
}

clipHandle_t CM_TempBoxModel(const bounds_t& bounds, bool capsule) {
    temp.model.bounds = bounds;
    if (capsule) return CAPSULE_MODEL_HANDLE;

    for (int axis = 0; axis < 3; ++axis) {
        temp.sides[2 * axis].plane.dist = bounds.maxs[axis];
        temp.sides[2 * axis + 1].plane.dist = -bounds.mins[axis];
    }
    temp.brush.bounds = bounds;
    temp.brush.checkCount = cm.checkCount - 1;  // its stamp may stem from an earlier map
    return BOX_MODEL_HANDLE;
}

const clipModel_t& CM_ClipHandleToModel(clipHandle_t handle) {
    if (handle < 0 || handle >= MAX_SUBMODELS) Com_Error(ERROR_DROP, "CM_ClipHandleToModel: bad handle %i", handle);
    if (handle < CM_NumInlineModels()) return cm.subModels[handle];
    if (handle == BOX_MODEL_HANDLE || handle == CAPSULE_MODEL_HANDLE) return temp.model;
    Com_Error(ERROR_DROP, "CM_ClipHandleToModel: bad handle %i < %i < %i", CM_NumInlineModels(), handle, MAX_SUBMODELS);
}

bounds_t CM_ModelBounds(clipHandle_t handle) {
    return CM_ClipHandleToModel(handle).bounds;
}
