// Any text ends in tokens or errors.
#include <cstddef>

#include "base/bytes.h"
#include "botlib/script/source.h"
#include "botlib/script/structure.h"
#include "fuzz/fuzzer.h"
#include "support/test_core.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    // In turn: macros with pasting and quoting, directives with a missing include among the
    // possible outcomes, macros that name each other beside evaluated expressions, and two
    // structures that fit RECORD.
    for (const std::string_view text : {
             "#define F(a,b) a ## b #a \\\n (b)\nF(x,(1,2)) \"s\\x41\" \"t\" 'c' 0x1f 1.5L /* c */ // d\n#undef F\n",
             "#include \"default.cfg\"\n#include <a/b.h>\n#ifdef A\n#elif defined(B) ? 1 : ~2 << 3\n#else\n#endif\n",
             "#define A B\n#define B A\n$evalint(7 % (2 - -5)) $evalfloat(1 / 3.0)\n#eval !1 && 2\n#pragma x\nA",
             "{ letter 'x' counts { 1, -2, 3, } share 0.5 name \"a\" } { counts { } letter 200 }",
         }) {
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

// One member for each kind of field that RECORD_FIELDS describes: character, array, bounded number
// and string.
struct record_t {
    char letter;
    int32_t counts[3];
    float share;
    char name[STRING_FIELD_SIZE];
};

// Offsets come from record_t, so the two must change together. The 3 is the length of counts, and
// share is held between 0 and 1. The seed's letter 200 fits only because the character is
// unsigned.
constexpr fieldDesc_t RECORD_FIELDS[] = {
    {"letter", offsetof(record_t, letter), FIELD_CHAR | FIELD_UNSIGNED},
    {"counts", offsetof(record_t, counts), FIELD_INT | FIELD_ARRAY, 3},
    {"share", offsetof(record_t, share), FIELD_FLOAT | FIELD_BOUNDED, 0, 0, 1},
    {"name", offsetof(record_t, name), FIELD_STRING},
};
constexpr structDesc_t RECORD = {sizeof(record_t), RECORD_FIELDS};

void Fuzz_Run(std::span<const uint8_t> input) {
    static const TestCore core;
    const std::string_view text = Bytes_AsText(input);
    precompSource_t source = Precomp_LoadSourceMemory(text, "fuzz");

    // A module may go on reading after an error.
    parseToken_t token;
    // Four attempts, not "until the end", because a source that fails at the same place each time
    // would keep this loop going for ever.
    for (int attempt = 0; attempt < 4; ++attempt) {
        while (Precomp_ReadToken(source, token)) continue;
    }

    // The first byte chooses the lexer's flags, as the map's entity text does.
    lexScript_t script = Script_LoadMemory(text, "fuzz", input.empty() ? 0 : input[0] & 0x1f);
    for (int attempt = 0; attempt < 4 && !Script_AtEnd(script); ++attempt) {
        while (Script_ReadToken(script, token)) continue;
        // Steps over the character that stopped the lexer, since the next attempt would otherwise
        // stop there again. The check comes first so that the cursor does not pass the end of the
        // text.
        if (!Script_AtEnd(script)) ++script.cursor;
    }

    // A fresh source, because the first has been read out. Structures are then read one after
    // another until one fails, so the last seed's second pair of braces is reached too.
    precompSource_t structure = Precomp_LoadSourceMemory(text, "fuzz");
    record_t record = {};
    while (Struct_Read(structure, RECORD, &record)) continue;
}
