// The sample's user-interface module.
#include "runtime/module.h"
#include "shared/drawing.h"
#include "ui/menus.h"

using enum uiSyscall_t;

refHandle_t Draw_RegisterShader(const char* name) {
    return SystemCall(trap_R_RegisterShaderNoMip, name);
}

void Draw_SetColor(const vector4_t* color) {
    SystemCall(trap_R_SetColor, color);
}

// The part is given as an origin and a size, but the call takes two opposite corners: a part of
// {0.25, 0, 0.5, 1} goes out as 0.25, 0, 0.75, 1.
void Draw_Picture(const area_t& place, const area_t& part, refHandle_t shader) {
    SystemCall(trap_R_DrawStretchPic, place.x, place.y, place.width, place.height, part.x, part.y, part.x + part.width,
               part.y + part.height, shader);
}

intptr_t Module_Main(int32_t call, int32_t first, int32_t second, int32_t) {
    switch (call) {
    case UI_GETAPIVERSION: return UI_API_VERSION;
    case UI_IS_FULLSCREEN: return Menu_HidesAll();
    case UI_INIT: Menu_Init(); break;
    case UI_SHUTDOWN: Menu_Shutdown(); break;
    case UI_SET_ACTIVE_MENU: Menu_Open(static_cast<uiMenu_t>(first)); break;
    case UI_MOUSE_EVENT: Menu_MovePointer(first, second); break;
    case UI_REFRESH: Menu_Draw(); break;
    case UI_DRAW_CONNECT_SCREEN: Menu_DrawConnecting(); break;
    case UI_KEY_EVENT:
        // A zero here is the release of a key, so menus act once, on the press.
        if (!second) break;
        // Typed characters arrive as key events too, marked by this flag. It is cleared so that a
        // page gets the bare character.
        if (first & KEY_CHARACTER_FLAG) {
            Menu_TypeCharacter(first & ~KEY_CHARACTER_FLAG);
        } else {
            Menu_PressKey(first);
        }
        break;
    }
    // Calls without an answer, and unknown ones, end here.
    return 0;
}
