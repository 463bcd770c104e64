// The mouse and its three sources: Raw Input, else DirectInput, else the cursor, which is put back every frame.
#pragma once

#include <windows.h>

// Follows the window; with `clip`, so does the cage of a grabbed cursor.
void Mouse_UpdateCentre(bool clip);

// For the window procedure; true when the message needs no default handling.
bool Mouse_HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Whether this Windows has Raw Input.
bool RawMouse_Start();

// While registered, the game window gets WM_INPUT in place of the other mouse messages. Failure is printed.
bool RawMouse_Register();
void RawMouse_Unregister();

void RawMouse_Read(HRAWINPUT message);
void RawMouse_Queue(const RAWMOUSE& report, int time);

// The reason of a failure is a developer's message. Stopping and releasing are harmless when there is no device.
bool DirectMouse_Start();
void DirectMouse_Stop();
bool DirectMouse_Acquire();
void DirectMouse_Release();

// Queues the buttons, the wheel and the motion since the last call.
void DirectMouse_Read();
