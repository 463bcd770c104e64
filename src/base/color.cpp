/*
 * Converts colours between floats, hex text and packed bytes, and takes colour codes out of text.
 * Both packers share one byte conversion, and both text cleaners share one in-place loop. The
 * printable length skips codes by the same test as that loop, so it equals the length of a text
 * stripped of its colours.
 */
#include "base/color.h"

#include <algorithm>
#include <string_view>

#include "base/scalar.h"
#include "base/text.h"

namespace {

// Only the low eight bits survive: 2.0 becomes 510 and then 254. The 32-bit result leaves room to
// shift alpha by 24.
uint32_t ToByte(float component) {
    return static_cast<uint8_t>(Math_FloatToInt(component * 255));
}

char* RemoveCodes(char* text, bool keepUnprintable) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        // A code's second byte is never the terminator, so skipping it cannot run past the end.
        if (Color_IsCode(in)) {
            ++in;
        } else if (keepUnprintable || Char_IsPrintable(*in)) {
            *out++ = *in;
        }
    }
    *out = '\0';
    return text;
}

}  // namespace

int Color_IndexForChar(char c) {
    if (Char_IsDigit(c)) return c - '0';
    return Char_IsAlpha(c) ? Char_ToLower(c) - 'a' + 10 : COLOR_INDEX_WHITE;
}

bool Color_ParseHex(const char* text, std::array<uint8_t, 3>& rgb) {
    rgb = {};
    if (text[0] != '#') return false;

    const std::string_view digits = text + 1;
    if (digits.size() != 3 && digits.size() != 6) return false;
    if (std::ranges::any_of(digits, [](char c) { return Char_HexValue(c) < 0; })) return false;

    const size_t width = digits.size() / rgb.size();
    for (size_t i = 0; i < rgb.size(); ++i) {
        const std::string_view component = digits.substr(i * width, width);
        // With a single digit, front and back are the same, so "f" gives 15 * 16 + 15 = 255.
        rgb[i] = Char_HexValue(component.front()) * 16 + Char_HexValue(component.back());
    }
    return true;
}

uint32_t Color_PackRGB(float red, float green, float blue) {
    return ToByte(red) | ToByte(green) << 8 | ToByte(blue) << 16;
}

uint32_t Color_PackRGBA(float red, float green, float blue, float alpha) {
    return Color_PackRGB(red, green, blue) | ToByte(alpha) << 24;
}

float Color_NormalizeMax(const vector3_t& color, vector3_t& normalized) {
    const float largest = std::max({color.x, color.y, color.z});
    // Black stays black instead of being divided by zero.
    normalized = largest == 0 ? vector3_t{} : color / largest;
    return largest;
}

char* Str_StripColors(char* text) {
    return RemoveCodes(text, true);
}

char* Str_CleanPrintable(char* text) {
    return RemoveCodes(text, false);
}

int Str_PrintableLength(const char* text) {
    int length = 0;
    for (; text && *text != '\0'; ++text) {
        if (Color_IsCode(text)) {
            ++text;
        } else {
            ++length;
        }
    }
    return length;
}
