/*
 * Checks the two translations that keyboard input goes through: scan codes into engine keys, and
 * typed characters into those of the US layout when a setting asks for it. Each test walks a local
 * table and makes one call per row or setting, and a failed row prints its scan code.
 */
#include "platform/shared/keyboard.h"

#include <gtest/gtest.h>

#include "abi/keys.h"

namespace {

TEST(Keyboard, ScanCodesBecomeKeys) {
    const struct {
        // Flags after the scan code tell keys with the same code apart: 28 alone is K_ENTER, and
        // 28 with the first flag is K_KP_ENTER.
        keyStroke_t stroke;
        // It can silence a key: 72 with only the second flag gives K_KP_UPARROW while this is
        // false and 0 while it is true.
        bool catcher;
        int key;
    } CASES[] = {{{11}, false, '0'},
                 {{15}, false, K_TAB},
                 {{17}, false, 'w'},
                 {{41}, false, K_CONSOLE},
                 {{57}, false, K_SPACE},
                 {{68}, false, K_F10},
                 {{28}, false, K_ENTER},
                 {{28, true}, false, K_KP_ENTER},
                 {{53, true}, false, K_KP_SLASH},
                 {{69}, false, K_PAUSE},
                 {{69, true}, false, K_KP_NUMLOCK},
                 {{72, true}, true, K_UPARROW},
                 {{72, false, true}, false, K_KP_UPARROW},
                 {{72, false, true}, true, 0},
                 {{72}, true, K_KP_UPARROW},
                 {{75, false, true}, true, K_KP_LEFTARROW},
                 {{84}, false, 0},
                 {{128 + 17}, false, 0}};
    for (const auto& [stroke, catcher, key] : CASES)
        EXPECT_EQ(Sys_ScanCodeToKey(stroke, catcher), key) << stroke.scanCode;
}

TEST(Keyboard, ForeignLayoutsAreForcedToTheUsOne) {
    const struct {
        typedCharacter_t typed;
        // The setting itself is the index, so its values must stay within 0 to 2. An empty list
        // means three zeros: no character under any setting.
        int bySetting[3];
    } CASES[] = {{{'a', 16}, {'a', 'a', 'q'}},  // French
                 {{0xe9, 16, true, false}, {0xe9, 'Q', 'Q'}},
                 {{0xe9, 16, true, true}, {0xe9, 'q', 'q'}},
                 {{0xe9, 3, false, true}, {0xe9, '2', '2'}},
                 {{0xe9, 40, true}, {0xe9, '"', '"'}},
                 {{0xe9, 86}, {0xe9, 0xe9, 0xe9}},
                 {{22, 47}, {22, 22, 22}},  // paste
                 {{'\r', 28}, {'\r', '\r', '\r'}},
                 {{27, 1}, {27, 0, 0}},
                 {{',', 83}, {'.', '.', '.'}},
                 {{'`', 8}, {}},
                 {{'^', 41}, {}}};
    for (const auto& [typed, bySetting] : CASES) {
        for (const int setting : {CHARSET_KEEP, CHARSET_REPLACE_FOREIGN, CHARSET_REPLACE_ALL})
            EXPECT_EQ(Sys_TranslateCharacter(typed, setting), bySetting[setting])
                << typed.scanCode << " with " << setting;
    }
}

}  // namespace
