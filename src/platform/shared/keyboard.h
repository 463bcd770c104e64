// From the scan codes of a PC keyboard to key numbers and characters, so that bindings follow a key's place.
#pragma once

struct keyStroke_t {
    int scanCode = 0;
    bool extended = false;    // the second key with that code, as the arrows are to the keypad
    bool typesDigit = false;  // a key of the keypad under Num Lock
};

// 0 for a key that has no number. While a catcher takes text, the keypad's 8 and 2 are digits and not arrows.
int Sys_ScanCodeToKey(keyStroke_t stroke, bool catcherActive);

struct typedCharacter_t {
    int character = 0;  // by the user's layout
    int scanCode = 0;
    bool shift = false;
    bool capsLock = false;
};

// The values of in_forceCharset: what is replaced by the character that the key has on a US keyboard.
enum forcedCharset_t : int { CHARSET_KEEP, CHARSET_REPLACE_FOREIGN, CHARSET_REPLACE_ALL };

// The character for the engine, or 0 for none.
int Sys_TranslateCharacter(typedCharacter_t typed, int forcedCharset);
