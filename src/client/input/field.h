// Editing and drawing a line of text.
#pragma once

#include <string_view>

#include "common/edit_field.h"

// A typed character, control characters included, and a key that types none.
void Field_CharEvent(editField_t& field, int character);
void Field_KeyDownEvent(editField_t& field, int key);

// Types the text, less any request to paste.
void Field_TypeText(editField_t& field, std::string_view text);

// With a blinking cursor and visible colour codes: small in pixels, and big on the virtual screen.
void Field_Draw(editField_t& field, int x, int y);
void Field_BigDraw(editField_t& field, float x, float y);
