// The symbol files of modules, and the commands that report on modules.
#include <algorithm>
#include <utility>

#include "base/parse.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/command.h"
#include "common/state.h"
#include "filesystem/files.h"
#include "vm/module.h"

namespace {

// Symbols of other segments are read but not kept.
constexpr int32_t CODE_SEGMENT = 0;

// What is no digit is skipped.
int32_t ParseHex(std::string_view text) {
    // Unsigned, so that long input wraps instead of overflowing: FFFFFFFF gives -1. In 0x1F the x
    // is skipped, which gives 31.
    uint32_t value = 0;
    for (const char c : text) {
        if (Char_HexValue(c) >= 0) value = value * 16 + Char_HexValue(c);
    }
    return static_cast<int32_t>(value);
}

// Each line holds a segment, a value and a name.
std::vector<vmSymbol_t> ParseSymbols(const char* cursor) {
    std::vector<vmSymbol_t> symbols;
    // Parse_NextToken moves the cursor forward, so the three reads of a round must stay in this
    // order. An empty segment means the end of the text.
    for (std::string segment; !(segment = Parse_NextToken(cursor)).empty();) {
        const int32_t value = ParseHex(Parse_NextToken(cursor));
        const std::string name = Parse_NextToken(cursor);
        // The symbols read before the incomplete line are kept.
        if (name.empty()) {
            Com_Printf("WARNING: incomplete line at end of file\n");
            break;
        }
        if (ParseHex(segment) == CODE_SEGMENT) symbols.push_back({.value = value, .name = name});
    }
    // FindSymbol searches by halves and needs this order. Symbols with equal values stay in the
    // order of the file.
    std::ranges::stable_sort(symbols, {}, &vmSymbol_t::value);
    return symbols;
}

// The last symbol that does not lie above the value, or else the first. There must be one.
size_t FindSymbol(const vm_t& vm, int32_t value) {
    const auto above = std::ranges::upper_bound(vm.symbols, value, {}, &vmSymbol_t::value);
    // With symbols at 0, 10 and 20, the value 15 has index 2 above it and yields 1. A value below
    // all symbols has index 0 above it, which is raised to 1 and yields 0.
    return std::max<size_t>(above - vm.symbols.begin(), 1) - 1;
}

void PrintInfo(const vm_t& vm) {
    Com_Printf("%s : ", vm.name);
    if (vm.mode == VMI_NATIVE) {
        Com_Printf("native\n");
        return;
    }
    Com_Printf(vm.mode == VMI_COMPILED ? "compiled on load\n" : "interpreted\n");
    Com_Printf("    code length : %7i\n", vm.codeLength);
    Com_Printf("    table length: %7i\n", vm.instructionCount * VM_WORD);
    Com_Printf("    data length : %7i\n", static_cast<int>(VM_DataSize(vm)));
}

void VM_Info_f() {
    Com_Printf("Registered virtual machines:\n");
    for (const vmSlot_t slot : {VM_GAME, VM_CGAME, VM_UI}) {
        // A slot without a name holds no module.
        if (VM_Slot(slot).name) PrintInfo(VM_Slot(slot));
    }
}

// Printing also starts a new measurement, because the counts in the module go back to 0.
void PrintProfile(vm_t& vm) {
    if (vm.symbols.empty()) return;

    // The copy must be taken before the loop below clears the counts, since the lines are printed
    // from it.
    std::vector<vmSymbol_t> sorted = vm.symbols;
    // Ascending, so the busiest procedures end up next to the total.
    std::ranges::stable_sort(sorted, {}, &vmSymbol_t::profileCount);
    double total = 0;
    for (vmSymbol_t& symbol : vm.symbols) total += std::exchange(symbol.profileCount, 0);

    for (const vmSymbol_t& symbol : sorted) {
        // A count of 30 in a total of 120 prints 25%. With no calls counted, the test avoids a
        // division by zero.
        const int percent = total > 0 ? static_cast<int>(100.0 * symbol.profileCount / total) : 0;
        Com_Printf("%2i%% %9i %s\n", percent, symbol.profileCount, symbol.name.c_str());
    }
    Com_Printf("    %9.0f total\n", total);
}

void VM_Profile_f() {
    if (Cmd_Argc() < 2) {
        Com_Printf("usage: %s <game|cgame|ui>\n", Cmd_Argv(0));
        return;
    }

    const char* name = Cmd_Argv(1);
    constexpr const char* SLOT_NAMES[VM_SLOT_COUNT] = {"game", "cgame", "ui"};
    for (const vmSlot_t slot : {VM_GAME, VM_CGAME, VM_UI}) {
        if (!Str_EqualNoCase(name, SLOT_NAMES[slot])) continue;
        if (!VM_Slot(slot).name) Com_Printf(" %s is not running.\n", name);
        PrintProfile(VM_Slot(slot));
        return;
    }
    Com_Printf(" unknown VM name '%s'\n", name);
}

}  // namespace

void VM_AddCommands() {
    Cmd_AddCommand("vmprofile", VM_Profile_f);
    Cmd_AddCommand("vminfo", VM_Info_f);
}

// Does nothing unless the developer variable is on. A file that cannot be read costs a message and
// leaves vm.symbols as it was.
void VM_LoadSymbols(vm_t& vm) {
    if (!Cvar_IsOn(com.developer)) return;

    const std::string path = Str_Format("vm/%s.map", vm.name);
    const FileBuffer file = FS_ReadFile(path.c_str());
    if (!file) {
        Com_Printf("Couldn't load symbol file: %s\n", path.c_str());
        return;
    }
    vm.symbols = ParseSymbols(file.Text());
    Com_Printf("%i symbols parsed from %s\n", static_cast<int>(vm.symbols.size()), path.c_str());
}

// The module must have symbols, since FindSymbol yields index 0 even for an empty list. A call is
// counted for the nearest symbol at or below the procedure.
void VM_CountCall(vm_t& vm, int32_t procedure) {
    int& count = vm.symbols[FindSymbol(vm, procedure)].profileCount;
    if (count < INT32_MAX) ++count;
}

// With a symbol at 100, the value 108 gives its name and "+8". For an exact match the text belongs
// to the symbol, so it must not be used after the list is replaced.
const char* VM_ValueToSymbol(const vm_t& vm, int32_t value) {
    if (vm.symbols.empty()) return "NO SYMBOLS";

    const vmSymbol_t& symbol = vm.symbols[FindSymbol(vm, value)];
    if (symbol.value == value) return symbol.name.c_str();
    return Str_FormatTemp("%s+%i", symbol.name.c_str(), Math_WrapSubtract(value, symbol.value));
}

// The list is ordered by value, so a name needs a search from the front; of equal names the one
// with the lowest value is found. The result 0 can mean an unknown name or a symbol at 0.
int32_t VM_SymbolToValue(const vm_t& vm, const char* name) {
    const auto found = std::ranges::find(vm.symbols, name, &vmSymbol_t::name);
    return found == vm.symbols.end() ? 0 : found->value;
}
