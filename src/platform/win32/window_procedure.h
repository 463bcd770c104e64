// The game window's procedure: it turns messages into events, and takes and yields the screen with the focus.
#pragma once

#include <windows.h>

LRESULT CALLBACK GLW_WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
