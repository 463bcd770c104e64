// The console: a panel that slides over the game, and a few fading lines while it is closed.
#pragma once

void Con_Init();
void Con_Shutdown();

// Once a frame: moves the panel, and draws it or the notify lines.
void Con_RunConsole();
void Con_DrawConsole();

// Slides the panel in or out. It stays open while there is nothing else to show.
void Con_Toggle();

// Closes it at once.
void Con_Close();

void Con_ClearNotify();

// Fits the command line between the clocks.
void Con_SetFieldWidth();

// Scroll by lines, or by a page for SCROLL_PAGE; and to the oldest and the newest text.
constexpr int SCROLL_PAGE = 0;
void Con_PageUp(int lines);
void Con_PageDown(int lines);
void Con_Top();
void Con_Bottom();
