// The two edit controls of the system console window: the buffer of printed text and the input line.
#pragma once

#include <windows.h>

// A child of `parent` that is laid out later.
HWND Console_CreateControl(HWND parent, const char* className, const char* text, DWORD style, int id, HFONT font);

// Puts `procedure` in front of the control's own, which is returned.
WNDPROC Console_Subclass(HWND control, WNDPROC procedure);

HWND ConsoleBuffer_Create(HWND parent, HFONT font);

// Empties the buffer, and drops what waits to be written to it.
void ConsoleBuffer_Clear();

// Towards the end when positive; by pages instead of lines while Ctrl is held.
void ConsoleBuffer_Scroll(int steps);
void ConsoleBuffer_ScrollToEnd();

void ConsoleBuffer_CopyToClipboard();

HWND ConsoleInput_Create(HWND parent, HFONT font);

// Gives the input line the focus, if there is one, and returns it.
HWND ConsoleInput_Focus();
