// Portals and mirrors: surfaces that show a view of their own.
#pragma once

#include "renderer/scene/sort.h"

// Queues the view that a surface of the current view shows, if it is in sight and has a camera.
bool R_TryPortalView(const sortedSurf_t& entry);
