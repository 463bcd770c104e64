// The entities that have no model: sprites, beams, rails and lightning, and the axes that stand for a missing one.
#pragma once

// Adds the back end's current entity to the batch.
void RB_TessEntity();
