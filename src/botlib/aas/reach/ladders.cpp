/*
 * Links areas by ladder, one call for each ordered pair. AAS_ReachLadderFaces takes the joint that
 * JointOfLargestFaces found, sets a point on either side of its edge and chooses by the far face:
 * climb on along the next ladder, climb onto a floor, or hand over to LinkFoot, which joins the
 * near area to the ground below instead of to the far area. Every case stores a way there and a
 * way back, and the result is true when both were stored.
 */
#include <algorithm>
#include <cmath>

#include "botlib/aas/physics.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

constexpr uint16_t LADDER_TIME = 10;
constexpr float FROM_JOINT = 32;

// A ladder face of each area, and the edge at which they meet.
struct joint_t {
    int32_t nearFace;
    int32_t farFace;
    int32_t edge;  // as the near face walks it
};

bool IsLadder(int32_t face) {
    return AAS_Face(face).flags & FACEF_LADDER;
}

bool IsVertical(int32_t face) {
    // A unit normal with a z below 0.1 belongs to a plane that leans less than 6 degrees from
    // upright.
    constexpr float MOST_LEAN = 0.1f;
    return std::fabs(AAS_StoredPlane(face).normal.z) < MOST_LEAN;
}

std::optional<joint_t> JointOfLargestFaces(int from, int to) {
    std::optional<joint_t> best;
    const auto size = [](int32_t face) { return AAS_FacePolygonArea(AAS_Face(face)); };
    for (const int32_t near : AAS_FacesOf(from)) {
        for (const int32_t far : AAS_FacesOf(to)) {
            if (!IsLadder(near) || !IsLadder(far)) continue;

            const std::span<const int32_t> edges = AAS_EdgesOf(AAS_Face(near));
            const auto shared =
                std::ranges::find_if(edges, [far](int32_t edge) { return AAS_FaceHasEdge(AAS_Face(far), edge); });
            if (shared == edges.end()) continue;
            // A pair replaces the best one when both of its faces are larger. After faces of 100
            // and 50, a pair of 200 and 40 is passed over and one of 120 and 60 is taken.
            if (!best || (size(near) > size(best->nearFace) && size(far) > size(best->farFace)))
                best = {near, far, *shared};
        }
    }
    return best;
}

bool Link(int from, int to, int32_t face, int32_t edge, const aas_segment_t& way, travelType_t type) {
    return AAS_ReachCreate(from, {to, face, std::abs(edge), way.start, way.end, type, LADDER_TIME});
}

vector3_t MiddleOf(int32_t reference) {
    const aas_segment_t edge = AAS_Edge(reference);
    return Vec3_Midpoint(edge.start, edge.end);
}

// A ladder that ends in the air is left by letting go, and entered with a jump.
bool LinkFoot(int from, int32_t face) {
    constexpr float OFF_LADDER = 5;
    constexpr float DEEPEST_DROP = 100;
    constexpr float GRIP_HEIGHT = 10;

    // The edge whose middle is lowest. The face must have an edge, since the minimum of an empty
    // range is undefined; the near face of a joint has at least the shared one.
    const int32_t edge =
        std::ranges::min(AAS_EdgesOf(AAS_Face(face)), {}, [](int32_t reference) { return MiddleOf(reference).z; });
    const vector3_t foot = MiddleOf(edge);
    const vector3_t normal = AAS_StoredPlane(face).normal;
    // Starts 5 off the face and 5 up, so that the trace of 105 ends no deeper than 100 below the
    // foot.
    const vector3_t hanging = Vec3_Raised(Vec3_MA(foot, OFF_LADDER, normal), OFF_LADDER);
    const vector3_t ground =
        Vec3_Raised(AAS_TraceDown(hanging, OFF_LADDER + DEEPEST_DROP, PRESENCETYPE_STAND).endPosition, 1);

    const int below = AAS_PointAreaNum(ground);
    // Area 0 means that the point lies in no area. A link in either direction rules out both, so
    // that calls for several neighbours of one ladder do not join its foot to the same ground
    // twice.
    if (below == 0 || below == from || AAS_ReachExists(from, below) || AAS_ReachExists(below, from)) return false;
    if (std::ranges::any_of(AAS_FacesOf(below), [](int32_t own) { return IsLadder(own) && IsVertical(own); }))
        return false;
    // The way back is a jump, so a drop that a jump cannot regain gets no link, not even for
    // letting go.
    if (hanging.z - ground.z >= AAS_JumpHeight(aas_physics.jumpVelocity)) return false;

    const vector3_t grip = Vec3_Raised(Vec3_MA(foot, -OFF_LADDER, normal), GRIP_HEIGHT);
    return Link(from, below, face, edge, {foot, ground}, TRAVELTYPE_LADDER) &&
           Link(below, from, face, edge, {ground, grip}, TRAVELTYPE_JUMP);
}

}  // namespace

bool AAS_ReachLadderFaces(int from, int to) {
    constexpr float SAME_FACING = 0.7f;
    constexpr float MOST_JOINT_RISE = 0.7f;
    constexpr float INTO_LADDER = 3;
    constexpr float OVER_TOP = 15;
    constexpr float ABOVE_TOP = 16;
    if (!AAS_AreaHasLadder(from) || !AAS_AreaHasLadder(to)) return false;

    const std::optional<joint_t> joint = JointOfLargestFaces(from, to);
    if (!joint || !IsVertical(joint->nearFace)) return false;

    const auto [near, far, edge] = *joint;
    const vector3_t normal = AAS_FacePlane(near).normal;
    const vector3_t along = AAS_Edge(edge).end - AAS_Edge(edge).start;
    // The edge must keep the sign it has in the near face, or this points back. With a normal of
    // (1, 0, 0) and an edge that runs along +y, it is (0, 0, 1): a joint at height 100 then has
    // its points at 68 and 132.
    const vector3_t onward = Vec3_Normalized(Vec3_Cross(normal, along));
    const vector3_t before = Vec3_MA(MiddleOf(edge), -FROM_JOINT, onward);
    const vector3_t beyond = Vec3_MA(MiddleOf(edge), FROM_JOINT, onward);

    // A dot product above 0.7 lets the faces turn by up to about 45 degrees. The rise is that of
    // the whole edge, not a slope. Both ways end 3 behind the near face, so that the player keeps
    // pressing into the ladder.
    if (IsVertical(far) && Vec3_Dot(normal, AAS_FacePlane(far).normal) > SAME_FACING &&
        std::fabs(along.z) < MOST_JOINT_RISE) {
        return Link(from, to, near, edge, {before, Vec3_MA(beyond, -INTO_LADDER, normal)}, TRAVELTYPE_LADDER) &&
               Link(to, from, far, edge, {beyond, Vec3_MA(before, -INTO_LADDER, normal)}, TRAVELTYPE_LADDER);
    }
    if (AAS_FaceIsGround(far)) {
        const vector3_t onTop = Vec3_Raised(Vec3_MA(beyond, -OVER_TOP, normal), ABOVE_TOP);
        return Link(from, to, near, edge, {before, onTop}, TRAVELTYPE_LADDER) &&
               Link(to, from, far, edge, {beyond, before}, TRAVELTYPE_WALKOFFLEDGE);
    }
    return LinkFoot(from, near);
}
