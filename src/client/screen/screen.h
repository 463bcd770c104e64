// One picture on the screen: the modules, the console and the debug graph, as the connection's state asks.
#pragma once

void SCR_Init();

// Nothing is drawn without a user interface. Of several updates in one frame, at most one in 16 ms is shown.
void SCR_UpdateScreen();

// An update that counts as a frame of its own, and so is always shown.
void SCR_DrawExtraFrame();

// Adds a column to the debug graph; the second only while `timegraph` is set.
void SCR_DebugGraph(float value);
void SCR_GraphFrameTime(int msec);
