// The sky: a box and a dome of clouds round the eye, drawn where the world's sky surfaces are, and the sun.
#pragma once

struct shaderRecord_t;

// Bends the cloud layer of every sky for clouds at this height.
void R_InitSkyTexCoords(float cloudHeight);

// Draws a batch of sky surfaces.
void RB_SkyStageIterator();

// Only in a view that drew sky. `scale` is its radius over its distance.
void RB_DrawSun(float scale, const shaderRecord_t& shader);
