// Any text ends in tokens or errors.
#include "base/bytes.h"
#include "botlib/script/source.h"
#include "fuzz/fuzzer.h"
#include "support/test_core.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string_view text : {
             "#define F(a,b) a ## b #a \\\n (b)\nF(x,(1,2)) \"s\\x41\" \"t\" 'c' 0x1f 1.5L /* c */ // d\n#undef F\n",
             "#include \"default.cfg\"\n#include <a/b.h>\n#ifdef A\n#elif defined(B) ? 1 : ~2 << 3\n#else\n#endif\n",
             "#define A B\n#define B A\n$evalint(7 % (2 - -5)) $evalfloat(1 / 3.0)\n#eval !1 && 2\n#pragma x\nA",
         }) {
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static const TestCore core;
    precompSource_t source = Precomp_LoadSourceMemory(Bytes_AsText(input), "fuzz");

    // A module may go on reading after an error.
    parseToken_t token;
    for (int attempt = 0; attempt < 4; ++attempt) {
        while (Precomp_ReadToken(source, token)) continue;
    }
}
