// Pictures for developers, drawn over the frame.
#pragma once

// r_showImages: every image, in a grid that replaces the frame.
void RB_DrawImageBrowser();

// r_debugSurface: the polygons that the collision model or the bots want to show.
void RB_DrawDebugSurface();
