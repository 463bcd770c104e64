// Hooks into the whole desktop. Installing or removing one twice is harmless.
#pragma once

// Takes the Windows keys and Print Screen for the game, as its variables allow.
void Sys_InstallKeyboardHook();
void Sys_RemoveKeyboardHook();

// Lets the task switcher appear above the game.
void Sys_InstallSwitcherHook();
void Sys_RemoveSwitcherHook();
