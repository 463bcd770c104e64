// Any item configuration is read or refused.
#include "botlib/ai/item_config.h"
#include "fuzz/fuzzer.h"
#include "support/test_core.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string_view text : {
             "iteminfo \"item_armor\" { name \"Armor\" model \"models/a.md3\" modelindex 3 type 1 index 2\n"
             "  respawntime 25 mins {-15, -15, -15} maxs {15, 15, 15} }\n",
             "#define BOX {-16,-16,-16}\niteminfo \"a\" { mins BOX maxs {16,16,16} }\niteminfo \"b\" {}\n",
             "iteminfo \"a_class_name_that_is_longer_than_thirty_one_characters\" { name \"x\" }",
         }) {
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static const TestCore core;
    // The file is added under botfiles, while the loader is given the name without that folder.
    // The next run puts its input in the same place.
    core.AddFile("botfiles/items.c", input);
    if (const std::optional<itemconfig_t> config = ItemConfig_Load("items.c")) {
        for (const iteminfo_t& info : *config) {
            // An overlong name must be cut with its last byte still zero, or reading it as a C
            // string would run past the array. The third seed aims at this with its long class
            // name. A refused file has nothing to check.
            if (info.classname[sizeof info.classname - 1] != '\0' || info.name[sizeof info.name - 1] != '\0')
                __builtin_trap();
        }
    }
    Test_TakeOutput();
}
