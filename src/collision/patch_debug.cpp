// Shows the patch that was last hit as a player's box meets it.
#include <cmath>
#include <vector>

#include "base/print.h"
#include "collision/collision.h"
#include "collision/patch.h"
#include "collision/winding.h"
#include "common/cvar.h"

namespace {

constexpr int DEBUG_SURFACE_PATCH = 1;
constexpr vector3_t PLAYER_HALF_SIZE = {15, 15, 28};

enum debugColor_t { FACET_COLOR = 1, BLOCK_COLOR = 2, HIT_FACET_COLOR = 4 };

// `patch` and `facet` point into the loaded map and are cleared with it through
// CM_ClearDebugPatch; the hooks and the block outlast it.
struct {
    collisionHooks_t hooks;
    const patchCollision_t* patch = nullptr;
    const patchFacet_t* facet = nullptr;
    std::array<vector3_t, 4> block = {};
    bool hasBlock = false;
} debug;

// The border's plane, facing out and pushed away by the box and the margin.
plane_t PushedOut(facetBorder_t border, float margin) {
    const plane_t& plane = debug.patch->planes[border.plane];
    const float sign = border.inward ? -1.0f : 1.0f;
    const vector3_t lengths = {std::abs(plane.normal.x), std::abs(plane.normal.y), std::abs(plane.normal.z)};
    // The plane moves out by the reach of the box along its normal: with a margin of 2, a plane
    // that faces along x moves by 15 + 2 = 17, and one that faces up by 28 + 2 = 30.
    return {plane.normal * sign, plane.dist * sign + margin + Vec3_Dot(PLAYER_HALF_SIZE, lengths)};
}

void DrawFacet(const patchFacet_t& facet, float margin, drawPolygon_t drawPoly) {
    std::vector<facetBorder_t> sides{facet.Borders().begin(), facet.Borders().end()};
    // The surface counts as a side too, so that it is drawn and also cuts the others.
    sides.push_back({static_cast<int16_t>(facet.surfacePlane), false});

    for (const facetBorder_t side : sides) {
        const plane_t plane = PushedOut(side, margin);
        winding_t winding = BaseWindingForPlane(plane.normal, plane.dist);
        for (const facetBorder_t other : sides) {
            const plane_t limit = PushedOut(other, margin);
            // The limit is negated so that the piece behind it, on the facet's side, is kept.
            // Sides with the same plane number are left out, be it the side itself or one that
            // uses its plane the other way round.
            if (other.plane != side.plane) Winding_ChopInPlace(winding, -limit.normal, -limit.dist, WINDING_EPSILON);
        }

        if (winding.empty())
            Com_Printf("winding chopped away by border planes\n");
        else
            drawPoly(&facet == debug.facet ? HIT_FACET_COLOR : FACET_COLOR, winding);
    }
}

}  // namespace

void CM_SetHooks(const collisionHooks_t& hooks) {
    debug.hooks = hooks;
}

void CM_SetDebugFacet(const patchCollision_t& patch, const patchFacet_t& facet) {
    debug.patch = &patch;
    debug.facet = &facet;
}

void CM_ClearDebugPatch() {
    debug.patch = nullptr;
    debug.facet = nullptr;
}

void CM_NoteDebugBlock(const std::array<vector3_t, 4>& corners) {
    if (!debug.hasBlock) debug.block = corners;
    debug.hasBlock = true;
}

void CM_DrawPatchDebug(drawPolygon_t drawPoly) {
    if (Cvar_Get("r_debugSurface", "0", 0)->intValue != DEBUG_SURFACE_PATCH)
        return debug.hooks.drawBotPolygons(drawPoly);
    if (!debug.patch) return;

    const float margin = Cvar_Get("cm_debugSize", "2", 0)->floatValue;
    for (const patchFacet_t& facet : debug.patch->facets) DrawFacet(facet, margin, drawPoly);

    const auto& block = debug.block;
    // The square is drawn as two triangles that share the diagonal from corner 0 to corner 2. Its
    // corners are zero until a block has been noted.
    drawPoly(BLOCK_COLOR, std::array{block[0], block[1], block[2]});
    drawPoly(BLOCK_COLOR, std::array{block[2], block[3], block[0]});
}
