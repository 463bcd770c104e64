/*
 * Combines a console variable with the level's permission, unless the hardware decides alone.
 */
#include "renderer/state.h"

#include "renderer/variables.h"

bool R_UsesVertexLight() {
    return (r_vertexLight->intValue && renderer.vertexLightAllowed) ||
           video.config.hardware_type == HARDWARE_VERTEX_LIGHT_ONLY;
}
