/*
 * Answers questions about a player's body from two global tables, aas_physics and aas_costs, which
 * AAS_SetupPhysics fills from library variables. The jump and fall functions are closed formulas
 * over those tables, while the ground, liquid, ladder and rocket questions also trace or sample
 * the world. AAS_SetupPhysics has to run first, because until then gravity is zero and several
 * formulas divide by it. Later changes to the variables count from the next call of
 * AAS_SetupPhysics.
 */
#include "botlib/aas/physics.h"

#include <algorithm>
#include <cmath>

#include "abi/surface.h"
#include "base/geometry.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/sampling.h"
#include "botlib/variables.h"

aasPhysics_t aas_physics;
aasTravelCosts_t aas_costs;

namespace {

// The default maxSteepness of 0.7 is the cosine of about 45.6 degrees, so a floor that leans
// further than that is not walkable.
aasPhysics_t ReadPhysics() {
    return {
        .friction = BotLibVarDeclareValue("phys_friction", "6"),
        .stopSpeed = BotLibVarDeclareValue("phys_stopspeed", "100"),
        .gravity = BotLibVarDeclareValue("phys_gravity", "800"),
        .waterFriction = BotLibVarDeclareValue("phys_waterfriction", "1"),
        .waterGravity = BotLibVarDeclareValue("phys_watergravity", "400"),
        .maxVelocity = BotLibVarDeclareValue("phys_maxvelocity", "320"),
        .maxWalkVelocity = BotLibVarDeclareValue("phys_maxwalkvelocity", "320"),
        .maxCrouchVelocity = BotLibVarDeclareValue("phys_maxcrouchvelocity", "100"),
        .maxSwimVelocity = BotLibVarDeclareValue("phys_maxswimvelocity", "150"),
        .walkAccelerate = BotLibVarDeclareValue("phys_walkaccelerate", "10"),
        .airAccelerate = BotLibVarDeclareValue("phys_airaccelerate", "1"),
        .swimAccelerate = BotLibVarDeclareValue("phys_swimaccelerate", "4"),
        .maxStep = BotLibVarDeclareValue("phys_maxstep", "19"),
        .maxSteepness = BotLibVarDeclareValue("phys_maxsteepness", "0.7"),
        .maxWaterJump = BotLibVarDeclareValue("phys_maxwaterjump", "18"),
        .maxBarrier = BotLibVarDeclareValue("phys_maxbarrier", "33"),
        .jumpVelocity = BotLibVarDeclareValue("phys_jumpvel", "270"),
        .fallDelta5 = BotLibVarDeclareValue("phys_falldelta5", "40"),
        .fallDelta10 = BotLibVarDeclareValue("phys_falldelta10", "60"),
    };
}

// A startCrouch of 300 adds three seconds to a route. The last two values are heights, not times.
aasTravelCosts_t ReadCosts() {
    return {
        .waterJump = BotLibVarDeclareValue("rs_waterjump", "400"),
        .teleport = BotLibVarDeclareValue("rs_teleport", "50"),
        .barrierJump = BotLibVarDeclareValue("rs_barrierjump", "100"),
        .startCrouch = BotLibVarDeclareValue("rs_startcrouch", "300"),
        .startGrapple = BotLibVarDeclareValue("rs_startgrapple", "500"),
        .startWalkOffLedge = BotLibVarDeclareValue("rs_startwalkoffledge", "70"),
        .startJump = BotLibVarDeclareValue("rs_startjump", "300"),
        .rocketJump = BotLibVarDeclareValue("rs_rocketjump", "500"),
        .bfgJump = BotLibVarDeclareValue("rs_bfgjump", "500"),
        .jumpPad = BotLibVarDeclareValue("rs_jumppad", "250"),
        .airControlledJumpPad = BotLibVarDeclareValue("rs_aircontrolledjumppad", "300"),
        .bobbingMover = BotLibVarDeclareValue("rs_funcbob", "300"),
        .startElevator = BotLibVarDeclareValue("rs_startelevator", "50"),
        .fallDamage5 = BotLibVarDeclareValue("rs_falldamage5", "300"),
        .fallDamage10 = BotLibVarDeclareValue("rs_falldamage10", "500"),
        .maxFallHeight = BotLibVarDeclareValue("rs_maxfallheight", "0"),
        .maxJumpFallHeight = BotLibVarDeclareValue("rs_maxjumpfallheight", "450"),
    };
}

// A climber is pressed against the wall, so the origin itself may count as solid.
int AreaOfClimber(vector3_t origin) {
    // The origin itself is tried first, then points one unit off along x or diagonally. The first
    // area found wins, and 0 means that none of the five points lies in an area.
    constexpr vector3_t NUDGES[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
    for (const vector3_t nudge : NUDGES) {
        if (const int area = AAS_PointAreaNum(origin + nudge)) return area;
    }
    return 0;
}

}  // namespace

void AAS_SetupPhysics() {
    aas_physics = ReadPhysics();
    aas_costs = ReadCosts();
}

// This is v*v / 2g: with the defaults, 270 rises for 0.3375 seconds and reaches about 45.6 units.
// The sign of the speed drops out.
float AAS_JumpHeight(float verticalSpeed) {
    const float riseTime = verticalSpeed / aas_physics.gravity;
    return 0.5f * aas_physics.gravity * riseTime * riseTime;
}

std::optional<float> AAS_JumpHorizontalSpeed(float verticalSpeed, vector3_t start, vector3_t end) {
    // The drop from the top of the jump to `end`. With the defaults, an end 50 units above the
    // start lies about 4.4 above the top, so the jump is refused.
    const float fall = AAS_JumpHeight(verticalSpeed) + (start.z - end.z);
    if (fall < 0) return std::nullopt;

    // Time to fall from the top plus time to rise to it. On level ground with the defaults that is
    // 0.675 seconds: 200 units need a speed of about 296, while 270 units need 400, which is over
    // maxVelocity.
    const float time = std::sqrt(2 * fall / aas_physics.gravity) + verticalSpeed / aas_physics.gravity;
    // No vertical speed and no drop leave no time in the air, and the division below would fail.
    if (time == 0) return std::nullopt;

    const float speed = Vec3_Length(Vec3_Horizontal(end - start)) / time;
    return speed <= aas_physics.maxVelocity ? std::optional{speed} : std::nullopt;
}

// Traces the rocket down to where it bursts, then adds the push of the blast to a normal jump. A
// burst 40 units away does (120 - 20) * 0.5 = 50 damage, which straight upwards gives 400 on top
// of jumpVelocity. From 240 units on the damage is 0 and just jumpVelocity remains, as when the
// trace meets no floor.
float AAS_RocketJumpZVelocity(vector3_t origin) {
    constexpr vector3_t LOOKING_DOWN = {90, 0, 0};
    constexpr float MUZZLE_OFFSET = 8;
    constexpr float RANGE = 500;
    constexpr int SHOOTER = 1;
    constexpr float BODY_CENTER_HEIGHT = 4;
    constexpr float BLAST_DAMAGE = 120;
    constexpr float DAMAGE_LOST_PER_UNIT = 0.5f;
    constexpr float SELF_DAMAGE_SHARE = 0.5f;
    constexpr float SPEED_PER_DAMAGE = 8;

    const viewVectors_t view = Angles_ToVectors(LOOKING_DOWN);
    const vector3_t muzzle = Vec3_MA(origin, MUZZLE_OFFSET, view.forward + view.right);
    const vector3_t blast =
        bot_services.traceWorld(muzzle, {}, Vec3_MA(muzzle, RANGE, view.forward), SHOOTER, CONTENTS_SOLID).endPosition;

    const float distance = Vec3_Distance(Vec3_Raised(origin, BODY_CENTER_HEIGHT), blast);
    const float damage = std::max(0.0f, BLAST_DAMAGE - distance * DAMAGE_LOST_PER_UNIT) * SELF_DAMAGE_SHARE;
    return damage * SPEED_PER_DAMAGE * Vec3_Normalized(origin - blast).z + aas_physics.jumpVelocity;
}

// Height becomes landing speed, the square root of 2gh, and then hardness. At gravity 800 a drop
// of 250 units gives 40 and one of 375 gives 60, the defaults of fallDelta5 and fallDelta10. The
// absolute value lets a drop be given with either sign.
float AAS_FallDeltaForHeight(float height) {
    return AAS_FallDeltaForSpeed(std::sqrt(2 * std::fabs(height) / aas_physics.gravity) * aas_physics.gravity);
}

float AAS_FallDeltaForSpeed(float speed) {
    constexpr float DELTA_PER_SQUARED_SPEED = 0.0001f;
    return speed * speed * DELTA_PER_SQUARED_SPEED;
}

bool AAS_DropToGround(vector3_t& origin, const bounds_t& box) {
    constexpr float LONGEST_DROP = 100;
    const world_trace_t trace =
        bot_services.traceWorld(origin, box, Vec3_Raised(origin, -LONGEST_DROP), 0, CONTENTS_SOLID);
    // With no ground in reach the origin still goes down the full 100 units and the answer is
    // true, so true does not prove that there is ground.
    if (!trace.startSolid) origin = trace.endPosition;
    return !trace.startSolid;
}

bool AAS_OnWalkableGround(vector3_t origin, int presenceType, int passEntity) {
    constexpr float GROUND_REACH = 10;
    if (!aas.loaded) return false;

    const aas_box_trace_t trace =
        AAS_TraceBoundingBox(origin, Vec3_Raised(origin, -GROUND_REACH), presenceType, passEntity);
    // The fraction is tested before the plane is looked up, since a trace that met nothing has no
    // floor to judge.
    return !trace.startSolid && trace.fraction < 1 && origin.z - trace.endPosition.z <= GROUND_REACH &&
           aas.planes[trace.planeNumber].normal.z >= aas_physics.maxSteepness;
}

bool AAS_IsSwimming(vector3_t origin) {
    constexpr float SWIMMING_DEPTH = 2;
    // Samples the game's contents at one point slightly below the origin, so it does not need a
    // loaded area file.
    return bot_services.contentsAt(Vec3_Raised(origin, -SWIMMING_DEPTH)) & MASK_LIQUID;
}

bool AAS_TouchesLadder(vector3_t origin) {
    constexpr float LADDER_REACH = 3;
    const int area = AreaOfClimber(origin);
    if (area == 0 || !AAS_AreaHasLadder(area) || AAS_AreaCrouchOnly(area)) return false;

    // The nudges serve just to find the area. Distance and outline are measured from the origin
    // itself, and the distance counts on both sides of the face's plane.
    return std::ranges::any_of(AAS_FacesOf(area), [origin](int32_t face) {
        return (AAS_Face(face).flags & FACEF_LADDER) &&
               std::fabs(AAS_FacePlane(face).DistanceTo(origin)) < LADDER_REACH &&
               AAS_PointWithinFace(face, origin, FACE_TOLERANCE);
    });
}
