/*
 * Edits a line of text in an editField_t and draws the part that fits its width. Characters enter
 * through Field_CharEvent and other keys through Field_KeyDownEvent; both change the buffer,
 * cursor and scroll that VisiblePart later turns into something to draw. The text ends at its zero
 * byte and its length is measured anew when needed, so each edit has to move that byte along.
 * Pasted text takes the same path as typed text.
 */
#include "client/input/field.h"

#include <algorithm>
#include <cstring>

#include "base/color.h"
#include "client/screen/draw.h"
#include "client/state.h"
#include "common/keys.h"
#include "platform/window.h"

namespace {

// The console may still put a backslash in front.
constexpr int LONGEST_TEXT = MAX_EDIT_LINE - 2;

// Ctrl with a letter arrives as the letter's place in the alphabet: A is 1 and V is 22.
enum controlCharacter_t { CTRL_A = 1, CTRL_C = 3, CTRL_E = 5, BACKSPACE = 8, CTRL_V = 22 };

// Cells of the character sheet.
constexpr char INSERT_CURSOR = 10;
constexpr char OVERWRITE_CURSOR = 11;

// Tested against the time in milliseconds, this shows the cursor for 256 ms and hides it for the
// next 256.
constexpr int BLINK_BIT = 256;

int Length(const editField_t& field) {
    return static_cast<int>(std::strlen(field.buffer));
}

void Field_Paste(editField_t& field) {
    if (const auto text = Sys_GetClipboardText()) Field_TypeText(field, *text);
}

void DeleteAtCursor(editField_t& field) {
    const int length = Length(field);
    // The count takes in the zero byte: in "abc" with the cursor at 1, two bytes move, 'c' and the
    // end. At the end of the text there is nothing to delete.
    if (field.cursor < length)
        std::memmove(field.buffer + field.cursor, field.buffer + field.cursor + 1, length - field.cursor);
}

void DeleteBeforeCursor(editField_t& field) {
    if (field.cursor == 0) return;

    --field.cursor;
    DeleteAtCursor(field);
    // Keeps the cursor from leaving the view on the left.
    if (field.cursor < field.scroll) --field.scroll;
}

void Put(editField_t& field, char character) {
    const int length = Length(field);
    // At the end of the text there is nothing to overwrite, so the character is inserted even in
    // overwrite mode.
    const bool replaces = Key_GetOverwriteMode() && field.cursor < length;
    // Overwriting does not lengthen the text, so it still works in a full line where inserting is
    // refused.
    if ((replaces ? field.cursor : length) >= LONGEST_TEXT) return;

    char* place = field.buffer + field.cursor;
    // One byte more than the rest of the text, to take the zero byte along.
    if (!replaces) std::memmove(place + 1, place, length - field.cursor + 1);
    *place = character;
    if (++field.cursor >= field.visibleWidth) ++field.scroll;
}

int NextWord(std::string_view text, size_t position) {
    // Skips spaces, then the word, then the spaces after it: from 0 in "say  hello" it goes to 3
    // and then 5. A search that finds nothing yields npos, which passes through the others and
    // becomes the end of the text.
    position = text.find_first_not_of(' ', text.find(' ', text.find_first_not_of(' ', position)));
    return static_cast<int>(std::min(position, text.size()));
}

// The slash before a command is not part of its word.
int PreviousWord(std::string_view text, int position) {
    // Without this, a cursor in front of a leading slash would move right, to 1, and an empty text
    // would be read at index 0.
    if (position == 0) return 0;

    while (position > 0 && text[position - 1] == ' ') --position;
    while (position > 0 && text[position - 1] != ' ') --position;
    // In "/map base" the cursor goes from 9 to 5 and then to 1, where it stays; Home still reaches
    // 0.
    return position == 0 && (text[0] == '/' || text[0] == '\\') ? 1 : position;
}

void ScrollToCursor(editField_t& field) {
    if (field.cursor < field.scroll) {
        field.scroll = field.cursor;
    } else if (field.cursor >= field.scroll + field.visibleWidth) {
        // Puts the cursor in the last column: with width 20 and the cursor at 25, scroll becomes 6
        // and the column 19.
        field.scroll = field.cursor - field.visibleWidth + 1;
    }
}

// What there is room for, with '<' and '>' where more is hidden.
struct visiblePart_t {
    char text[MAX_EDIT_LINE + 1] = "";
    vector4_t color = SCR_TextColor(TEXT_WHITE);
    int cursorColumn = 0;
    char cursor = ' ';
};

// Writes the corrected scroll back to the field, which is why drawing needs one that it can
// change.
visiblePart_t VisiblePart(editField_t& field) {
    const std::string_view whole = field.buffer;
    // One column is kept back for the '>' or for a cursor behind the last character.
    const int room = std::max(field.visibleWidth - 1, 0);
    // Also keeps substr in range. With 30 characters and width 20, room is 19 and scroll at most
    // 11.
    field.scroll = std::clamp(field.scroll, 0, std::max(Length(field) - room, 0));

    visiblePart_t part;
    Y_strncpyz(part.text, whole.substr(field.scroll, room));
    if (field.scroll > 0 && room > 0) part.text[0] = '<';
    if (field.scroll + room < Length(field)) Y_strcat(part.text, ">");

    // A colour code that has scrolled out of view still colours what follows it, so the last one
    // before the view gives the starting colour.
    for (int i = 0; i < field.scroll; ++i) {
        if (Color_IsCode(field.buffer + i)) part.color = SCR_TextColor(Color_IndexForChar(field.buffer[i + 1]));
    }
    part.cursorColumn = field.cursor - field.scroll;
    if (!(cls.realTime & BLINK_BIT)) part.cursor = Key_GetOverwriteMode() ? OVERWRITE_CURSOR : INSERT_CURSOR;
    return part;
}

}  // namespace

void Field_CharEvent(editField_t& field, int character) {
    switch (character) {
    case CTRL_V: Field_Paste(field); break;
    case CTRL_C: Field_Clear(field); break;
    case BACKSPACE: DeleteBeforeCursor(field); break;
    case CTRL_A: field.cursor = field.scroll = 0; break;
    case CTRL_E:
        field.cursor = Length(field);
        field.scroll = std::max(field.cursor - field.visibleWidth, 0);
        break;
    default:
        // Control characters without a case above, such as a line feed, are dropped here.
        if (character >= ' ' && character <= UINT8_MAX) Put(field, static_cast<char>(character));
        break;
    }
}

void Field_TypeText(editField_t& field, std::string_view text) {
    for (const char character : text) {
        // A paste character inside the clipboard's text would paste that text again, without end.
        // The cast keeps bytes above 127 from turning negative and being dropped.
        if (character != CTRL_V) Field_CharEvent(field, static_cast<uint8_t>(character));
    }
}

void Field_KeyDownEvent(editField_t& field, int key) {
    if ((key == K_INS || key == K_KP_INS) && Key_IsDown(K_SHIFT)) {
        Field_Paste(field);
        return;
    }

    const bool byWord = Key_IsDown(K_CTRL);
    switch (key) {
    case K_DEL: DeleteAtCursor(field); break;
    case K_RIGHTARROW:
        field.cursor = byWord ? NextWord(field.buffer, field.cursor) : std::min(field.cursor + 1, Length(field));
        break;
    case K_LEFTARROW:
        field.cursor = byWord ? PreviousWord(field.buffer, field.cursor) : std::max(field.cursor - 1, 0);
        break;
    case K_HOME: field.cursor = 0; break;
    case K_END: field.cursor = Length(field); break;
    case K_INS: Key_SetOverwriteMode(!Key_GetOverwriteMode()); break;
    }
    // Runs after every key, so the cases above need only set the cursor.
    ScrollToCursor(field);
}

void Field_Draw(editField_t& field, int x, int y) {
    const visiblePart_t part = VisiblePart(field);
    SCR_DrawSmallStringExt(x, y, part.text, part.color, {.showCodes = true});
    SCR_DrawSmallChar(x + part.cursorColumn * cls.display.characters.smallWidth, y, part.cursor);
}

void Field_BigDraw(editField_t& field, float x, float y) {
    const visiblePart_t part = VisiblePart(field);
    SCR_DrawStringExt(x, y, BIG_CHARACTER_SIZE, part.text, part.color, {.showCodes = true});
    SCR_DrawChar(x + static_cast<float>(part.cursorColumn) * BIG_CHARACTER_SIZE, y, BIG_CHARACTER_SIZE, part.cursor);
}
