// The light that falls on entities, from the world's light grid and from the scene's dynamic lights.
#pragma once

#include <optional>

#include "renderer/renderer.h"
#include "renderer/scene/view.h"

// Sets the entity's colours and directions, unless that was done already.
void R_LightEntity(const sceneState_t& scene, sceneEntity_t& entity);

// Sets each light's local points.
void R_LightsToLocal(std::span<sceneLight_t> lights, const viewOrientation_t& space);

// Whether the light, by its local points, cannot reach the box.
bool R_LightMissesBounds(const sceneLight_t& light, const bounds_t& bounds);

// None without a light grid.
std::optional<lightSample_t> RE_SampleLightGrid(vector3_t point);
