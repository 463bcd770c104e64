// Filter files, which modules can write. Whatever parses must be written in a form that parses to the same.
#include <cstdlib>

#include "base/bytes.h"
#include "fuzz/fuzzer.h"
#include "server/filter_rules.h"
#include "support/test_core.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const std::string_view text =
        "ip * \"1.*\" name != $x drop \"why\"\ndate \"2030\"\n{ rate >= -5 { drop } // note\n drop }\nfname \"a\" ;\n";
    return {{text.begin(), text.end()}};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestCore core;
    const auto rules = SV_ParseFilter("input", std::string{Bytes_AsText(input)}.c_str());
    if (!rules) return;

    const std::string written = SV_WriteFilter(*rules);
    const auto again = SV_ParseFilter("written", written.c_str());
    if (!again || SV_WriteFilter(*again) != written) std::abort();
}
