/*
 * Links two liquid areas through a face they share, one way for each call. The first shared face
 * whose middle lies in liquid is used, and the search ends there even if the store refuses the
 * link.
 */
#include <algorithm>

#include "abi/surface.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

constexpr float STROKE_PAST_FACE = 2;
constexpr float CRAMPED_VOLUME = 800;
constexpr uint16_t SWIM_TIME = 1;
constexpr uint16_t CRAMPED_SWIM_TIME = 201;

bool HasFace(int area, int32_t face) {
    // The sign of a reference tells from which side an area sees the face, so it is ignored.
    return std::ranges::any_of(AAS_FacesOf(area), [face](int32_t own) { return std::abs(own) == std::abs(face); });
}

}  // namespace

bool AAS_ReachSwimFace(int from, int to) {
    if (!AAS_AreaIsLiquid(from) || !AAS_AreaIsLiquid(to) || AAS_AreaCrouchOnly(to)) return false;
    if (!AAS_AreasWithin(from, to, NEIGHBOUR_DISTANCE)) return false;
    // The larger value is the vertical gap. Heights of 0 to 64 and 80 to 120 give 16, too far
    // apart; overlapping boxes give a negative one.
    if (std::max(AAS_HeightBetween(from, to), AAS_HeightBetween(to, from)) > NEIGHBOUR_DISTANCE) return false;

    for (const int32_t face : AAS_FacesOf(from)) {
        if (!HasFace(to, face)) continue;
        const vector3_t center = AAS_FaceCentroid(face);
        if (!(bot_services.contentsAt(center) & MASK_LIQUID)) continue;

        return AAS_ReachCreate(from,
                               {.area = to,
                                .faceNumber = std::abs(face),
                                .start = center,
                                .end = Vec3_MA(center, -STROKE_PAST_FACE, AAS_FacePlane(face).normal),
                                .travelType = TRAVELTYPE_SWIM,
                                .travelTime = AAS_VolumeOfArea(to) < CRAMPED_VOLUME ? CRAMPED_SWIM_TIME : SWIM_TIME});
    }
    return false;
}
