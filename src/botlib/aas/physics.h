// What the library believes about a player's body, and the questions that need no simulation.
#pragma once

#include <optional>

#include "base/vector.h"

// Units and seconds.
struct aasPhysics_t {
    float friction;
    float stopSpeed;
    float gravity;
    float waterFriction;
    float waterGravity;
    float maxVelocity;
    float maxWalkVelocity;
    float maxCrouchVelocity;
    float maxSwimVelocity;
    float walkAccelerate;
    float airAccelerate;
    float swimAccelerate;
    float maxStep;
    float maxSteepness;  // the least z of a floor's normal
    float maxWaterJump;
    float maxBarrier;
    float jumpVelocity;
    float fallDelta5;  // the landings that cost 5 and 10 health
    float fallDelta10;
};

// What a move adds to a route, in hundredths of a second, and how far a route may fall.
struct aasTravelCosts_t {
    float waterJump;
    float teleport;
    float barrierJump;
    float startCrouch;
    float startGrapple;
    float startWalkOffLedge;
    float startJump;
    float rocketJump;
    float bfgJump;
    float jumpPad;
    float airControlledJumpPad;
    float bobbingMover;
    float startElevator;
    float fallDamage5;
    float fallDamage10;
    float maxFallHeight;  // 0 for any
    float maxJumpFallHeight;
};

extern aasPhysics_t aas_physics;
extern aasTravelCosts_t aas_costs;

// Reads both from the library variables "phys_*" and "rs_*".
void AAS_SetupPhysics();

// The horizontal speed that lands at `end` after leaving `start` with that vertical speed. Nothing when it is too high
// or too far; who tries anyway goes at aas_physics.maxVelocity.
std::optional<float> AAS_JumpHorizontalSpeed(float verticalSpeed, vector3_t start, vector3_t end);

// How high a jump with that vertical speed rises.
float AAS_JumpHeight(float verticalSpeed);

// The vertical speed of a jump with a rocket fired at the floor.
float AAS_RocketJumpZVelocity(vector3_t origin);

// The hardness of the landing, to be compared with fallDelta5 and fallDelta10.
float AAS_FallDeltaForHeight(float height);
float AAS_FallDeltaForSpeed(float speed);

// Lowers the origin by up to 100 units. False, and no change, when the box starts in solid.
bool AAS_DropToGround(vector3_t& origin, const bounds_t& box);

bool AAS_OnWalkableGround(vector3_t origin, int presenceType, int passEntity);
bool AAS_IsSwimming(vector3_t origin);
bool AAS_TouchesLadder(vector3_t origin);
