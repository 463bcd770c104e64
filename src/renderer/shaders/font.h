// Fonts: sheets of glyphs that were drawn beforehand, described by one file for each point size.
#pragma once

#include "abi/font.h"

// Forgets the loaded fonts, whose shader handles do not outlive the renderer.
void R_ResetFonts();

// Fills `font`, or prints why not and leaves it alone. Only the size chooses the font.
void RE_RegisterFont(const char* name, int pointSize, fontData_t& font);
