// The sample's two menus, and the screen that is shown while connecting.
#pragma once

#include "abi/ui.h"

void Menu_Init();
void Menu_Open(uiMenu_t menu);
bool Menu_HidesAll();

void Menu_PressKey(int32_t key);
void Menu_MovePointer(int32_t dx, int32_t dy);

void Menu_Draw();
void Menu_DrawConnecting();
