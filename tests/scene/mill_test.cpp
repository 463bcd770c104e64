// The sample's second map as the map writer draws it.
#include <gmock/gmock.h>

#include "mill/look.h"
#include "mill/mill.h"
#include "mill/plan.h"

namespace {

// Runners must find the teleporter and the jump pad, whose triggers are not drawn: something inside each is.
TEST(Mill, ItsTeleporterAndJumpPadCanBeSeen) {
    const mapLumps_t lumps = MapWriter_CompileDrawn(Mill_Scene(), Mill_Look());
    const auto isSeenInside = [&](const bounds_t& volume) {
        for (int i = 0; i < lumps.submodels[0].surfaces.count; ++i) {
            const mapSurface_t& surface = lumps.surfaces[i];
            if (surface.kind != MAPSURF_PLANAR || lumps.shaders[surface.shader].surfaceFlags & SURF_NODRAW) continue;
            vector3_t center = {};
            for (int v = 0; v < surface.vertexes.count; ++v)
                center += lumps.vertexes[surface.vertexes.first + v].position;
            center = center / static_cast<float>(surface.vertexes.count);
            bool inside = true;
            for (int axis = 0; axis < 3; ++axis)
                inside &= center[axis] > volume.mins[axis] && center[axis] < volume.maxs[axis];
            if (inside) return true;
        }
        return false;
    };
    EXPECT_TRUE(isSeenInside(TELEPORTER));
    EXPECT_TRUE(isSeenInside(JUMP_PAD));
}

}  // namespace
