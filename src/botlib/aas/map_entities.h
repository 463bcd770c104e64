// The entities that the map's text describes, numbered from 1.
#pragma once

#include <optional>
#include <string_view>

#include "base/vector.h"

// A text with an error, which is printed, gives no entities.
void AAS_LoadMapEntities();
void AAS_DropMapEntities();

// The first one follows 0, and 0 follows the last.
int AAS_BSPEntityNext(int entity);

// The key's last value. Null, or nothing, when the entity has no such key or does not exist.
const char* AAS_BSPEntityKeyValue(int entity, std::string_view key);
std::optional<vector3_t> AAS_BSPEntityKeyVector(int entity, std::string_view key);
std::optional<float> AAS_BSPEntityKeyFloat(int entity, std::string_view key);
std::optional<int> AAS_BSPEntityKeyInt(int entity, std::string_view key);
