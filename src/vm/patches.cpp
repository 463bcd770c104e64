// Mends for faults in module builds that are in circulation. Each looks for what it expects before it changes anything;
// the numbers are those of that build's instructions and data.
#include <algorithm>
#include <string_view>

#include "vm/program.h"

namespace {

bool Is(const instruction_t& instruction, opcode_t op, int32_t value) {
    return instruction.op == op && instruction.value == value;
}

// Puts a jump right behind the OP_ENTER, to the instruction before the OP_LEAVE, so the body in
// between is passed over. Equal frame sizes are the sign that the two belong together. Nothing is
// changed unless both match.
bool ReturnAtOnce(std::span<instruction_t> code, int32_t enter, int32_t leave) {
    if (code[enter].op != OP_ENTER || !Is(code[leave], OP_LEAVE, code[enter].value)) return false;
    // Fresh instructions carry no marks; the verifier runs after the patches and sets them.
    code[enter + 1] = {.value = leave - 1, .op = OP_CONST};
    code[enter + 2] = {.op = OP_JUMP};
    code[enter + 3] = {.op = OP_IGNORE};
    return true;
}

// The two mends are independent: if the second finds nothing, the result still tells whether the
// first changed the code.
bool PatchClientGame(std::span<instruction_t> code, int32_t enter, int32_t leave) {
    const bool returns = ReturnAtOnce(code, enter, leave);
    if (!Is(code[4358], OP_LOCAL, 308) || !Is(code[4359], OP_CONST, 0)) return returns;
    code[4359].value = 1;
    return true;
}

bool PatchLargeClientGame(vm_t&, std::span<instruction_t> code) {
    if (code[235].value != 70943) return false;
    // Numbers 235 to 242 stay in place as OP_IGNORE, so no jump target has to move.
    VM_RemoveInstructions(code.subspan(235, 8));
    return true;
}

// Sets a flag only. The result is false since the code is untouched and needs no second decoding
// if it is refused.
bool MaskAddresses(vm_t& vm, std::span<instruction_t>) {
    vm.maskAddresses = true;
    return false;
}

void ReplaceData(vm_t& vm, uint32_t offset, std::string_view expected, std::string_view replacement) {
    char* bytes = reinterpret_cast<char*>(vm.data) + offset;
    if (std::equal(expected.begin(), expected.end(), bytes)) std::copy(replacement.begin(), replacement.end(), bytes);
}

// Its menu lists and plays the demos of one protocol only.
bool PatchDemoMenu(vm_t& vm, std::span<instruction_t>) {
    using namespace std::string_view_literals;
    ReplaceData(vm, 15662, "dm_67", "dm_??");
    // The view literal keeps the closing zero, which a plain string would lose; it ends the
    // shorter text before the leftovers of the old one.
    ReplaceData(vm, 15696, "\"%s.%s\"\n", "\"%s\"\n\0"sv);
    return false;
}

bool PatchMenuCalls(vm_t&, std::span<instruction_t> code) {
    const auto first = code.subspan(60150, 6);
    if (!Is(first[0], OP_LOCAL, 28) || first[1].op != OP_LOAD4 || first[2].op != OP_ARG || first[3].value != 124325)
        return false;
    VM_RemoveInstructions(first);
    VM_RemoveInstructions(code.subspan(60438, 6));
    return true;
}

struct knownBuild_t {
    vmSlot_t slot;
    uint32_t checksum;
    size_t instructionCount;
    int32_t exactDataLength;
    bool (*patch)(vm_t& vm, std::span<instruction_t> code);
};

constexpr knownBuild_t KNOWN_BUILDS[] = {
    {VM_CGAME, 0x3e93fc1a, 123596, 2007536, [](vm_t&, auto code) { return PatchClientGame(code, 110190, 110373); }},
    {VM_CGAME, 0xf0f1ae90, 123552, 2007520, [](vm_t&, auto code) { return PatchClientGame(code, 110177, 110360); }},
    {VM_CGAME, 0x051d4668, 267812, 38064376, PatchLargeClientGame},
    {VM_GAME, 0x5aae0acc, 251521, 1872720, MaskAddresses},
    {VM_UI, 0xca84f31d, 78585, 542180, PatchDemoMenu},
    {VM_UI, 0x6e51985f, 125942, 1334788, PatchMenuCalls},
};

}  // namespace

bool VM_ApplyPatches(vm_t& vm, std::span<instruction_t> code) {
    for (const knownBuild_t& build : KNOWN_BUILDS) {
        // All four values must match, which also keeps the fixed instruction numbers within the
        // code: with 123552 instructions, 4359 exists.
        if (build.slot == vm.slot && build.checksum == vm.checksum && build.instructionCount == code.size() &&
            build.exactDataLength == vm.exactDataLength)
            return build.patch(vm, code);
    }
    return false;
}
