// Animated models on their way to the screen: from an entity to sorted surfaces, and from those to the batch.
#pragma once

#include "renderer/scene/scene.h"
#include "renderer/surface.h"

// For the front end's current entity, whose model must be of that kind. They bring its frame numbers into range.
void R_AddMD3Surfaces(sceneEntity_t& entity);
void R_MDRAddAnimSurfaces(sceneEntity_t& entity);
void R_AddIQMSurfaces(sceneEntity_t& entity);

// Append a surface of that kind in the pose of the back end's current entity. The batch must not be a static one.
void RB_TessMD3(const surface_t& drawn);
void RB_TessellateMDR(const surface_t& drawn);
void RB_TessellateIQM(const surface_t& drawn);
