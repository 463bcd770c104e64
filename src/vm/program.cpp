/*
 * Decodes a module's bytes into instructions, mends and verifies them, and rewrites what passed.
 * VM_BuildProgram runs these steps in order on the caller's vector and stops with a message at the
 * first that fails for good.
 */
#include "vm/program.h"

#include "base/byte_reader.h"
#include "base/text.h"

std::string VM_LoadInstructions(std::span<const uint8_t> bytes, std::span<instruction_t> code) {
    ByteReader reader{bytes};
    for (instruction_t& instruction : code) {
        const auto op = reader.Read<opcode_t>();
        if (op >= OPCODE_COUNT)
            return Str_Format("bad opcode %02X at offset %d", op, static_cast<int>(reader.Position() - 1));

        // Resets the marks too, so decoding again into used storage starts afresh.
        instruction = {.op = op};
        if (OPCODES[op].operandSize == sizeof(int32_t)) instruction.value = reader.Read<int32_t>();
        if (OPCODES[op].operandSize == sizeof(uint8_t)) instruction.value = reader.Read<uint8_t>();
        if (reader.Failed()) return "code_pos > code_end";
    }
    return {};
}

std::string VM_BuildProgram(vm_t& vm, std::span<const uint8_t> bytes, std::vector<instruction_t>& code) {
    code.resize(vm.instructionCount);
    std::string error = VM_LoadInstructions(bytes, code);
    if (!error.empty()) return error;

    // Anyone can forge the checksum that a patch goes by. So it comes before the verifier, and is undone if refused.
    const bool patched = VM_ApplyPatches(vm, code);
    error = VM_CheckInstructions(code, vm.jumpTargets, vm.exactDataLength);
    if (patched && !error.empty()) {
        VM_LoadInstructions(bytes, code);
        error = VM_CheckInstructions(code, vm.jumpTargets, vm.exactDataLength);
    }

    if (error.empty()) VM_RewriteInstructions(code);
    return error;
}

// The first instruction skips the rest in one go: a run of 8 gets 7, then seven zeros. A jump into
// the middle still steps on to the end. The run must not be empty.
void VM_RemoveInstructions(std::span<instruction_t> run) {
    for (instruction_t& instruction : run) {
        instruction.op = OP_IGNORE;
        instruction.value = 0;
    }
    run.front().value = static_cast<int32_t>(run.size() - 1);
}
