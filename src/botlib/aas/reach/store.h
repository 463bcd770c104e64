// Where reachabilities are collected while they are worked out.
#pragma once

#include <cstdint>

#include "base/scalar.h"
#include "botlib/aas/layout.h"

constexpr int MAX_REACHABILITIES = 65536;

// Makes it empty, for the areas of the loaded world.
void AAS_ReachHeapSetup();
void AAS_ReachHeapFree();

// False when the store is full. The reachability that fills it prints a message.
bool AAS_ReachCreate(int from, const aas_reach_link_t& reach);

bool AAS_ReachExists(int from, int to);

// Replaces the world's reachabilities with the collected ones, each area's newest first.
void AAS_ReachStoreAll();

// Truncates, and wraps round as all travel times do.
constexpr uint16_t AAS_TravelTime(float hundredths) {
    return static_cast<uint16_t>(Math_FloatToInt(hundredths));
}
