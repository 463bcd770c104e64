/*
 * Assembles the text of a module into code, data and symbols by reading it twice with the same
 * functions. Each statement is a word followed by the values it takes, and every function consumes
 * its words from the shared pass_t. The first pass fills the label table and its image is thrown
 * away; the second looks labels up, so a label may be used before it is defined. This works
 * because unknown values never change how many instructions or data bytes a statement adds.
 */
#include "bytecode/assembler.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "base/bytes.h"
#include "base/error.h"
#include "base/text.h"
#include "vm/bytecode.h"

namespace {

using labels_t = std::unordered_map<std::string, int32_t>;

// The text is read twice: the first pass only learns where the labels are.
struct pass_t {
    std::string_view rest;
    // A reference, so that what the first pass learns outlives its copy of pass_t.
    labels_t& labels;
    bool isFinal = false;
    int32_t frameSize = 0;
    // Data starts with one zero word, so no data label has the address 0.
    moduleImage_t image = {.data = std::vector<uint8_t>(VM_WORD)};
};

// Empty at the end of the text. A quoted text keeps its opening quote.
std::string NextWord(pass_t& pass) {
    constexpr std::string_view SEPARATORS = " \t\r\n;";
    std::string_view& rest = pass.rest;
    rest.remove_prefix(std::min(rest.find_first_not_of(SEPARATORS), rest.size()));

    // The search starts at the second character, past an opening quote. An empty quoted text
    // therefore still gives a lone quote, which is not mistaken for the end.
    const std::string word{rest.substr(0, rest.find_first_of(rest.starts_with('"') ? "\"" : SEPARATORS, 1))};
    rest.remove_prefix(std::min(word.size() + 1, rest.size()));
    return word;
}

int32_t NextValue(pass_t& pass) {
    const std::string word = NextWord(pass);
    char* end = nullptr;
    // Read in 64 bits and then cut down, so 0xFFFFFFFF is accepted and becomes -1.
    const auto integer = static_cast<int32_t>(std::strtoll(word.c_str(), &end, 0));
    if (!word.empty() && *end == '\0') return integer;

    // 1.5f stops the integer at the point and the float at the f, and its bits are stored. Without
    // the f it would be taken for a label.
    const float real = std::strtof(word.c_str(), &end);
    if (end != word.c_str() && Str_Equal(end, "f")) return std::bit_cast<int32_t>(real);

    if (!pass.isFinal) return 0;
    const auto label = pass.labels.find(word);
    if (label == pass.labels.end()) Com_Error(ERROR_DROP, "unknown label '%s'", word.c_str());
    return label->second;
}

void Define(pass_t& pass, const std::string& name, size_t value) {
    // Only the first pass defines. Code and data labels share one table, so their names must
    // differ too.
    if (!pass.isFinal && !pass.labels.emplace(name, static_cast<int32_t>(value)).second)
        Com_Error(ERROR_DROP, "label '%s' is defined twice", name.c_str());
}

void Emit(pass_t& pass, opcode_t op, int32_t operand = 0) {
    pass.image.code.push_back(op);
    // Only as many bytes of the operand as the instruction has are written, possibly none. Labels
    // count instructions, not these bytes.
    Bytes_Append(pass.image.code, Bytes_OfRecord(operand).first(OPCODES[op].operandSize));
    ++pass.image.instructionCount;
}

void OpenProcedure(pass_t& pass) {
    const std::string name = NextWord(pass);
    Define(pass, name, pass.image.instructionCount);
    pass.image.symbols.push_back({pass.image.instructionCount, name});
    // Kept for the statements that leave the procedure, which must give back the same size.
    pass.frameSize = NextValue(pass);
    Emit(pass, OP_ENTER, pass.frameSize);
}

void AddText(pass_t& pass) {
    const std::string quoted = NextWord(pass);
    if (!quoted.starts_with('"')) Com_Error(ERROR_DROP, "'%s' is not in quotes", quoted.c_str());

    std::vector<uint8_t>& data = pass.image.data;
    Bytes_Append(data, Bytes_OfText(quoted).subspan(1));
    // Pads to a full word and always adds at least one zero: with words of 4 bytes, a size of 6
    // becomes 8 and 8 becomes 12.
    data.resize(data.size() + VM_WORD - data.size() % VM_WORD);
}

void AddInstruction(pass_t& pass, const std::string& name) {
    constexpr size_t PREFIX_LENGTH = std::string_view{"OP_"}.size();
    const auto info = std::ranges::find_if(
        OPCODES, [&name](const opcodeInfo_t& known) { return Str_EqualNoCase(known.name + PREFIX_LENGTH, name); });
    if (info == OPCODES.end()) Com_Error(ERROR_DROP, "unknown instruction '%s'", name.c_str());
    // An instruction's place in the table is its opcode. A value is read only if it takes one;
    // otherwise the next word starts a new statement.
    Emit(pass, static_cast<opcode_t>(info - OPCODES.begin()), info->operandSize > 0 ? NextValue(pass) : 0);
}

void AddStatement(pass_t& pass, const std::string& word) {
    moduleImage_t& image = pass.image;
    if (word.ends_with(':')) return Define(pass, word.substr(0, word.size() - 1), image.instructionCount);
    if (word == "proc") return OpenProcedure(pass);
    if (word == "return") return Emit(pass, OP_LEAVE, pass.frameSize);
    if (word == "target") return image.jumpTargets.push_back(NextValue(pass));
    if (word == "data") return Define(pass, NextWord(pass), image.data.size());
    if (word == "word") return Bytes_AppendRecord(image.data, NextValue(pass));
    if (word == "text") return AddText(pass);

    if (word == "endproc") {
        // Pushes a value before leaving, whereas `return` emits only the leave and relies on what
        // is already there.
        Emit(pass, OP_PUSH);
        Emit(pass, OP_LEAVE, pass.frameSize);
    } else if (word == "goto") {
        Emit(pass, OP_CONST, NextValue(pass));
        Emit(pass, OP_JUMP);
    } else if (word == "syscall") {
        // System calls are the negative addresses: 0 becomes -1 and 1 becomes -2.
        Emit(pass, OP_CONST, ~NextValue(pass));
        Emit(pass, OP_CALL);
    } else if (word == "bss") {
        image.bssLength += NextValue(pass);
    } else {
        AddInstruction(pass, word);
    }
}

moduleImage_t RunPass(pass_t pass) {
    for (std::string word; !(word = NextWord(pass)).empty();) AddStatement(pass, word);
    return std::move(pass.image);
}

}  // namespace

moduleImage_t Asm_Assemble(std::string_view text) {
    labels_t labels;
    RunPass({text, labels, false});
    return RunPass({text, labels, true});
}
