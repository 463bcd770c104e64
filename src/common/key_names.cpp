// What keys are called in commands and in the configuration file.
#include <string>
#include <vector>

#include "base/text.h"
#include "common/keys.h"

namespace {

struct keyName_t {
    std::string name;
    int key;
};

// Adds names, separated by blanks, for the keys from `first` on.
void AddRun(std::vector<keyName_t>& table, int first, std::string_view names, std::string_view prefix = {}) {
    while (!names.empty()) {
        const std::string_view name = names.substr(0, names.find(' '));
        // Each name takes the next key number, so the order of a list has to follow that of the
        // key constants. "UPARROW DOWNARROW" from K_UPARROW names that key and the one after it.
        table.push_back({std::string{prefix}.append(name), first++});
        // The last name has no blank behind it: of "INS DEL" first 4 characters go, then 3, where
        // removing 4 would run past the end.
        names.remove_prefix(std::min(name.size() + 1, names.size()));
    }
}

void AddNumbered(std::vector<keyName_t>& table, int first, int last, const char* prefix) {
    // Both ends are included and numbering starts at 1, so K_F1 becomes "F1".
    for (int key = first; key <= last; ++key) table.push_back({Str_Format("%s%d", prefix, key - first + 1), key});
}

void AddCharacters(std::vector<keyName_t>& table, std::string_view characters) {
    for (const char c : characters) table.push_back({{c}, c});
}

// The order is that of the completion's list.
std::vector<keyName_t> MakeKeyNames() {
    std::vector<keyName_t> table;
    // Characters without a row, such as digits, still work in both directions; they are only
    // missing from the completion.
    AddCharacters(table, "abcdefghijklmnopqrstuvwxyz");
    table.insert(table.end(), {{"TAB", K_TAB}, {"ENTER", K_ENTER}, {"ESCAPE", K_ESCAPE}, {"SPACE", K_SPACE}});
    AddCharacters(table, "'+,-./");
    // Gets a word because Key_KeynumToString never returns this key as a bare character.
    AddRun(table, ';', "SEMICOLON");
    AddCharacters(table, "=\\_[]");
    AddRun(table, K_BACKSPACE, "BACKSPACE");
    AddRun(table, K_UPARROW, "UPARROW DOWNARROW LEFTARROW RIGHTARROW ALT CTRL SHIFT");
    AddRun(table, K_COMMAND, "COMMAND CAPSLOCK");
    AddNumbered(table, K_F1, K_F15, "F");
    AddRun(table, K_INS, "INS DEL PGDN PGUP HOME END");
    AddNumbered(table, K_MOUSE1, K_MOUSE5, "MOUSE");
    table.insert(table.end(), {{"MWHEELUP", K_MWHEELUP}, {"MWHEELDOWN", K_MWHEELDOWN}});
    AddNumbered(table, K_JOY1, K_JOY32, "JOY");
    AddNumbered(table, K_AUX1, K_AUX16, "AUX");
    AddRun(table, K_KP_HOME,
           "HOME UPARROW PGUP LEFTARROW 5 RIGHTARROW END DOWNARROW PGDN ENTER INS DEL SLASH MINUS PLUS NUMLOCK", "KP_");
    table.insert(table.end(), {{"KP_EQUALS", K_KP_EQUALS}, {"PAUSE", K_PAUSE}});
    AddRun(table, K_WINDOWS, "WINDOWS COMPOSE MODE HELP PRINT SYSREQ SCROLLOCK BREAK MENU");
    AddRun(table, K_POWER, "POWER");
    AddRun(table, K_EURO, "EURO UNDO");
    AddRun(table, K_PAD0_A,
           "A B X Y BACK GUIDE START LEFTSTICK_CLICK RIGHTSTICK_CLICK LEFTSHOULDER RIGHTSHOULDER "
           "DPAD_UP DPAD_DOWN DPAD_LEFT DPAD_RIGHT LEFTSTICK_LEFT LEFTSTICK_RIGHT LEFTSTICK_UP LEFTSTICK_DOWN "
           "RIGHTSTICK_LEFT RIGHTSTICK_RIGHT RIGHTSTICK_UP RIGHTSTICK_DOWN LEFTTRIGGER RIGHTTRIGGER",
           "PAD0_");
    return table;
}

const std::vector<keyName_t>& KeyNames() {
    // Built once at the first use and never changed, so pointers to its names stay valid.
    static const std::vector<keyName_t> table = MakeKeyNames();
    return table;
}

}  // namespace

int Key_StringToKeynum(const char* name) {
    const std::string_view text = name ? name : "";
    // The character is its own key number, with case kept: "a" gives 97 and "A" 65. The cast keeps
    // bytes above 127 from turning negative.
    if (text.size() == 1) return static_cast<uint8_t>(text[0]);
    // Reads back the hexadecimal form that Key_KeynumToString writes, as "0xc8" for 200. Names of
    // four letters such as "HOME" are not numbers and go on to the table.
    if (text.size() == 4 && Str_HexToInt(name) >= 0) return Str_HexToInt(name);

    for (const keyName_t& row : KeyNames()) {
        // An empty or null name matches no row and ends as KEY_NOT_FOUND.
        if (Str_EqualNoCase(row.name, text)) return row.key;
    }
    return KEY_NOT_FOUND;
}

const char* Key_KeynumToString(int key) {
    if (key == KEY_NOT_FOUND) return "<KEY NOT FOUND>";
    if (!Key_IsValid(key)) return "<OUT OF RANGE>";

    // Shared by all calls: a character or number returned from here lasts only until a later call
    // writes another, while names from the table last. The size counts the terminator, so five
    // characters fit.
    static char text[sizeof "0x100"];
    // Blank, quote and semicolon are left to the steps below, which give "SPACE", "0x22" and
    // "SEMICOLON".
    if (key > ' ' && key <= '}' && key != '"' && key != ';') {
        Com_sprintf(text, "%c", key);
        return text;
    }
    // The first row wins if several names share a key.
    for (const keyName_t& row : KeyNames()) {
        if (row.key == key) return row.name.c_str();
    }
    Com_sprintf(text, "0x%02x", key);
    return text;
}

void Key_ForEachKeyname(const nameVisitor_t& visit) {
    // Passes pointers into the table, in table order, so the visitor may keep them.
    for (const keyName_t& row : KeyNames()) visit(row.name.c_str());
}
