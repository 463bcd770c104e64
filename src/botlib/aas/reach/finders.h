// The searches for each kind of reachability. They put what they find into the store; those with a result tell
// whether they found any.
#pragma once

// Across a face that two areas of liquid share.
bool AAS_ReachSwimFace(int from, int to);

bool AAS_ReachSharedFloorEdge(int from, int to);

// Where one floor, or the water's surface, ends above or below another: a step, a jump up, or a drop.
bool AAS_ReachEdgeHeightStep(int from, int to);

// Adds the way back as well. At a ladder's foot the two join `from` with the area below, instead of with `to`.
bool AAS_ReachLadderFaces(int from, int to);

void AAS_ReachGapJump(int from, int to);

// Off every open edge of the area's floor, to whatever lies below.
void AAS_ReachLedgeDrops(int from);

// From the map's entities. One that cannot be used is printed and left out.
void AAS_ReachJumpPads();
void AAS_ReachTeleporters();
void AAS_ReachPlatforms();
void AAS_ReachBobbingMovers();

// Flags the areas that are worth a rocket jump: those with a prized item or a jump pad.
void AAS_MarkWeaponJumpAreas();
bool AAS_ReachRocketJump(int from, int to);

// To wherever one falls from a wall or ceiling of `hookArea`.
void AAS_ReachGrappleHook(int from, int hookArea);
