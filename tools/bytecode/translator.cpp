/*
 * Drives the translation from a WebAssembly file to a module image. The tables and the functions
 * are first written as one assembly text, in which labels such as function7 connect them, and the
 * assembler turns this into code and data. Only then do the symbols get their real names, and the
 * module's own memory is put behind the tables. The list of functions made at the start fixes the
 * order of the code, and the symbols are matched to it by position.
 */
#include "bytecode/translator.h"

#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "bytecode/assembler.h"
#include "bytecode/translate_function.h"
#include "vm/bytecode.h"

namespace {

uint32_t Exported(const wasmModule_t& module, const char* name) {
    const auto found = module.exports.find(name);
    if (found == module.exports.end()) Com_Error(ERROR_DROP, "'%s' is not exported", name);
    return found->second;
}

// A symbol is one word: the function's name without its parameters and its namespace, if that has no name.
std::string SymbolFor(std::string name) {
    constexpr std::string_view UNNAMED = "(anonymous namespace)::";
    // This has to go first: it begins with a parenthesis, at which the next line cuts the name.
    // "(anonymous namespace)::Move(int)" becomes "Move".
    if (name.starts_with(UNNAMED)) name.erase(0, UNNAMED.size());
    name.resize(std::min(name.find('('), name.size()));
    std::ranges::replace(name, ' ', '_');
    return name;
}

std::string DescribeTables(const wasmModule_t& module) {
    std::string text;
    for (size_t i = 0; i < module.globals.size(); ++i)
        text += Str_Format("data global%zu word %i\n", i, module.globals[i]);

    text += "data functionTable\n";
    // Pointers without a function get NO_INSTRUCTION, so that each function keeps its index. Even
    // an empty table has a word for pointer 0.
    const uint32_t lastPointer = module.table.empty() ? 0 : module.table.rbegin()->first;
    for (uint32_t pointer = 0; pointer <= lastPointer; ++pointer) {
        const auto entry = module.table.find(pointer);
        text += entry == module.table.end() ? Str_Format("word %i\n", NO_INSTRUCTION)
                                            : Str_Format("word function%u\n", entry->second);
    }
    return text;
}

// The functions that have code. The entry comes first.
std::vector<uint32_t> OrderFunctions(const wasmModule_t& module) {
    std::vector<uint32_t> order = {Exported(module, "vmMain")};
    for (uint32_t index = 0; index < module.functions.size(); ++index) {
        if (index != order.front() && !module.functions[index].isSystemCall) order.push_back(index);
    }
    return order;
}

// The tables lie in the room that the linker was told to leave below the module's own data.
void AddMemory(moduleImage_t& image, const wasmModule_t& module) {
    const int32_t dataStart = module.globals.at(Exported(module, "__global_base"));
    const int32_t memoryEnd = module.globals.at(Exported(module, "__heap_base"));
    if (std::ssize(image.data) > dataStart)
        Com_Error(ERROR_DROP, "the tables need a --global-base of %zu or more", image.data.size());

    if (module.memory.size() > image.data.size())
        Bytes_Append(image.data, std::span{module.memory}.subspan(image.data.size()));
    // The data already in the image covers the start of the range up to memoryEnd, so only the
    // rest is added to the room for the stack: with 5000 of 70000 bytes as data, that rest is
    // 65000.
    image.bssLength = memoryEnd - static_cast<int32_t>(image.data.size()) + VM_PROGRAM_STACK - VM_STACK_ALLOWANCE;
}

}  // namespace

moduleImage_t Wasm_Translate(std::span<const uint8_t> file) {
    const wasmModule_t module = Wasm_Read(file);
    const std::vector<uint32_t> order = OrderFunctions(module);

    std::string text = DescribeTables(module);
    for (const uint32_t index : order) {
        try {
            text += Wasm_TranslateFunction(module, index);
        } catch (const engineError_t& error) {
            Com_Error(ERROR_DROP, "in %s: %s", module.functions[index].name.c_str(), error.message.c_str());
        }
    }

    moduleImage_t image = Asm_Assemble(text);
    for (size_t i = 0; i < order.size(); ++i) image.symbols[i].name = SymbolFor(module.functions[order[i]].name);
    AddMemory(image, module);
    return image;
}
