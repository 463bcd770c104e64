// The images that the renderer draws for itself.
#pragma once

// Fills `standardImages`. The colour tables and the fog table must be built.
void R_MakeStandardImages();
