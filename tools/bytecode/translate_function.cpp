// A function's parameters and locals become words of its frame. What it takes the address of, clang has already put on
// a stack of its own, in the module's data.
#include "bytecode/translate_function.h"

#include "base/error.h"
#include "base/text.h"
#include "bytecode/wasm_values.h"

namespace {

// The place of a value in the frame. A 64-bit integer takes two words, the low one at slot and the
// high one at slot + VM_WORD.
struct local_t {
    int32_t slot = 0;
    int words = 1;
};

struct block_t {
    std::string label;  // where a branch to it goes
    bool isLoop = false;
    size_t stackHeight = 0;
};

struct function_t {
    const wasmModule_t& module;
    const wasmSignature_t& signature;
    ByteReader code;
    procedure_t procedure;
    std::vector<local_t> locals;
    std::vector<block_t> blocks;
    int32_t firstTemporary = 0;
};

// How one load or store opcode moves its value. isWide marks those of 64-bit integers: with
// movesBothWords all of it is moved, otherwise memory holds only the low part, and a load fills
// the high word as isSigned says.
struct access_t {
    const char* code;  // null for a double
    bool isWide = false;
    bool movesBothWords = false;
    bool isSigned = false;
};

// From WASM_FIRST_LOAD to WASM_LAST_STORE.
// clang-format off
constexpr access_t ACCESSES[] = {
    {"load4"},        {"load4", true, true},
    {"load4"},        {nullptr},
    {"load1; sex8"},  {"load1"},
    {"load2; sex16"}, {"load2"},
    {"load1; sex8", true, false, true},  {"load1", true},
    {"load2; sex16", true, false, true}, {"load2", true},
    {"load4", true, false, true},        {"load4", true},
    {"store4"},       {"store4", true, true},
    {"store4"},       {nullptr},
    {"store1"},       {"store2"},
    {"store1", true}, {"store2", true},
    {"store4", true},
};
// clang-format on
static_assert(std::size(ACCESSES) == WASM_LAST_STORE - WASM_FIRST_LOAD + 1);

// Returns the offset behind it.
int32_t AddLocal(function_t& f, wasmType_t type, int32_t slot) {
    f.locals.push_back({slot, type == WASM_I64 ? 2 : 1});
    return slot + f.locals.back().words * VM_WORD;
}

// WebAssembly would zero the locals, but clang reads none before it has set it.
void PlaceLocals(function_t& f, int32_t argumentsEnd, int32_t frameSize) {
    // A parameter is read where the caller left it, behind this function's own frame, so its slot
    // depends on frameSize.
    int32_t slot = frameSize + VM_FIRST_ARGUMENT;
    for (const wasmType_t type : f.signature.parameters) slot = AddLocal(f, type, slot);

    slot = argumentsEnd;
    for (uint32_t runs = Wasm_ReadUnsigned(f.code); runs > 0; --runs) {
        uint32_t count = Wasm_ReadUnsigned(f.code);
        for (const wasmType_t type = Wasm_ReadType(f.code); count > 0; --count) slot = AddLocal(f, type, slot);
    }
    f.firstTemporary = f.procedure.frameEnd = slot;
}

// Nothing is emitted yet: the value on the stack is an expression that reads the slot when it is
// used. Whoever overwrites the slot before then has to freeze such readers first.
void GetLocal(function_t& f, const local_t& local) {
    wasmValue_t& value = f.procedure.stack.emplace_back();
    for (int i = 0; i < local.words; ++i) value.push_back(Expr_Slot(local.slot + i * VM_WORD));
}

void SetLocal(function_t& f, const local_t& local) {
    // The low word waits on the stack, where it is kept from seeing the new high one.
    if (local.words == 2) {
        const wasmValue_t value = Proc_Pop(f.procedure);
        f.procedure.stack.push_back({value.at(0)});
        Proc_Assign(f.procedure, local.slot + VM_WORD, value.at(1));
    }
    Proc_Assign(f.procedure, local.slot, Proc_PopWord(f.procedure));
}

void AccessLocal(function_t& f, wasmOpcode_t opcode) {
    const local_t& local = f.locals.at(Wasm_ReadUnsigned(f.code));
    if (opcode != WASM_LOCAL_GET) SetLocal(f, local);
    // A tee takes both steps, so its value is afterwards read from the local and not computed a
    // second time.
    if (opcode != WASM_LOCAL_SET) GetLocal(f, local);
}

// readsMemory marks the value for Proc_FreezeMemoryReaders, since the load runs only where the
// value is used, which may be after a store or a call.
expression_t Load(procedure_t& p, const expression_t& address, const char* code) {
    expression_t value = Expr_Apply(p, {address}, code);
    value.readsMemory = true;
    return value;
}

// Values that still wait on the stack and read memory are fixed before the write, or they would
// see the new contents.
void Store(procedure_t& p, const expression_t& address, const expression_t& value, const std::string& code) {
    Proc_FreezeMemoryReaders(p);
    Proc_Emit(p, Expr_Apply(p, {address, value}, code).code);
}

void AccessGlobal(function_t& f, wasmOpcode_t opcode) {
    procedure_t& p = f.procedure;
    const expression_t address = {Str_Format("const global%u", Wasm_ReadUnsigned(f.code))};
    if (opcode == WASM_GLOBAL_SET) return Store(p, address, Proc_PopWord(p), "store4");
    p.stack.push_back({Load(p, address, "load4")});
}

void LoadValue(procedure_t& p, const access_t& access, int32_t offset) {
    const expression_t address = Proc_PopWord(p);
    wasmValue_t value = {Load(p, Expr_Offset(p, address, offset), access.code)};
    if (access.movesBothWords) {
        value.push_back(Load(p, Expr_Offset(p, address, offset + VM_WORD), access.code));
    } else if (access.isWide) {
        // The high word repeats the sign bit: a low word of -2 gives -1, one of 5 gives 0. An
        // unsigned load has 0 in either case.
        value.push_back(access.isSigned ? Expr_Apply(p, value, "const 31; rshi") : Expr_Constant(0));
    }
    p.stack.push_back(value);
}

void StoreValue(procedure_t& p, const access_t& access, int32_t offset) {
    const wasmValue_t value = Proc_Pop(p);
    const expression_t address = Proc_PopWord(p);

    // The high word waits on the stack, where it is kept from seeing the new low one.
    if (access.movesBothWords) p.stack.push_back({Expr_Offset(p, address, offset + VM_WORD), value.at(1)});
    Store(p, Expr_Offset(p, address, offset), value.at(0), access.code);
    if (access.movesBothWords) {
        const wasmValue_t high = Proc_Pop(p);
        Store(p, high[0], high[1], access.code);
    }
}

void AccessMemory(function_t& f, wasmOpcode_t opcode) {
    const access_t& access = ACCESSES[opcode - WASM_FIRST_LOAD];
    if (!access.code) Com_Error(ERROR_DROP, "bytecode has no doubles");

    Wasm_ReadUnsigned(f.code);  // the alignment
    const auto offset = static_cast<int32_t>(Wasm_ReadUnsigned(f.code));
    (opcode < WASM_FIRST_STORE ? LoadValue : StoreValue)(f.procedure, access, offset);
}

// Takes count values and returns their words in the order of the parameters. The last argument is
// on top, so each one goes to the front: an i32 and an i64 give three words, the low one of the
// i64 before its high one.
std::vector<expression_t> PopArguments(procedure_t& p, size_t count) {
    std::vector<expression_t> words;
    for (; count > 0; --count) {
        const wasmValue_t value = Proc_Pop(p);
        words.insert(words.begin(), value.begin(), value.end());
    }
    return words;
}

// A call's result goes straight into the local that the next instruction would copy it to.
int32_t ResultSlot(function_t& f) {
    // Only a copy of the reader looks ahead, so the next instruction is still translated after the
    // call.
    ByteReader ahead = f.code;
    const auto next = ahead.Read<wasmOpcode_t>();
    if (next != WASM_LOCAL_SET && next != WASM_LOCAL_TEE) return Proc_NewTemporary(f.procedure);

    const int32_t slot = f.locals.at(Wasm_ReadUnsigned(ahead)).slot;
    // Values on the stack that read this local mean its old contents, which the call's result is
    // about to overwrite.
    Proc_FreezeSlotReaders(f.procedure, slot);
    return slot;
}

void Call(function_t& f, const expression_t& target, const std::vector<expression_t>& arguments, wasmType_t result) {
    procedure_t& p = f.procedure;
    if (result == WASM_I64) Com_Error(ERROR_DROP, "bytecode cannot return a 64-bit integer");

    // The called function may write to memory, so waiting loads have to happen before it.
    Proc_FreezeMemoryReaders(p);
    Proc_PassArguments(p, arguments);
    // A call leaves a word on the operand stack even if the function has no result.
    if (result == WASM_NO_VALUE) return Proc_Emit(p, target.code + "; call; pop");

    const int32_t slot = ResultSlot(f);
    // The address of the slot goes below the call's result, where store4 expects it.
    Proc_Emit(p, Str_Format("local %i; %s; call; store4", slot, target.code.c_str()));
    p.stack.push_back({Expr_Slot(slot)});
}

void CallDirectly(function_t& f) {
    const uint32_t index = Wasm_ReadUnsigned(f.code);
    const wasmFunction_t& callee = f.module.functions.at(index);
    std::vector<expression_t> arguments = PopArguments(f.procedure, callee.signature.parameters.size());

    expression_t target = {Str_Format("const function%u", index)};
    if (callee.isSystemCall) {
        const expression_t number = arguments.at(0);
        // System calls are the complements of their numbers: number 5 is called as -6. The
        // complement is taken here if the number is known, else by bcom at run time.
        target = number.constant ? Expr_Constant(~*number.constant) : Expr_Apply(f.procedure, {number}, "bcom");
        arguments.erase(arguments.begin());
    }
    Call(f, target, arguments, callee.signature.result);
}

void CallIndirectly(function_t& f) {
    procedure_t& p = f.procedure;
    const wasmSignature_t& signature = f.module.signatures.at(Wasm_ReadUnsigned(f.code));
    Wasm_ReadUnsigned(f.code);  // the table

    // The pointer lies above the arguments, so it is popped before them. It counts words: pointer
    // 3 reads the word 12 bytes into functionTable, which holds the function's first instruction.
    const expression_t target = Expr_Apply(p, {Proc_PopWord(p)}, "const 2; lsh; const functionTable; add; load4");
    Call(f, target, PopArguments(p, signature.parameters.size()), signature.result);
}

void CopyOrFill(function_t& f, bool copies) {
    f.code.Skip(copies ? 2 : 1);  // the memories
    const std::vector<expression_t> arguments = PopArguments(f.procedure, 3);
    // A copy of known length becomes a block_copy inside the code. A copy of unknown length, and a
    // fill of whatever length, is a system call with the same three arguments.
    const std::optional<int32_t> count = arguments[2].constant;
    if (copies && count) return Store(f.procedure, arguments[0], arguments[1], Str_Format("block_copy %i", *count));
    Call(f, Expr_Constant(~(copies ? SYSCALL_MEMCPY : SYSCALL_MEMSET)), arguments, WASM_NO_VALUE);
}

void TranslateExtended(function_t& f) {
    switch (const uint32_t opcode = Wasm_ReadUnsigned(f.code)) {
    case WASM_I32_TRUNC_SAT_F32_S: return Proc_Truncate(f.procedure, false);
    case WASM_I32_TRUNC_SAT_F32_U: return Proc_Truncate(f.procedure, true);
    case WASM_MEMORY_COPY: return CopyOrFill(f, true);
    case WASM_MEMORY_FILL: return CopyOrFill(f, false);
    default: Com_Error(ERROR_DROP, "bytecode has nothing for WebAssembly instruction 0xfc %u", opcode);
    }
}

// clang gives a block a result only where its end is never reached.
void OpenBlock(function_t& f, bool isLoop) {
    Wasm_ReadType(f.code);
    // What waits on the stack has to be computed ahead of the block, since the block's code may be
    // skipped in part or, in a loop, run again with changed locals. For the same reason it has to
    // stand before the loop's label.
    Proc_FreezeAll(f.procedure);
    f.blocks.push_back({Proc_NewLabel(f.procedure), isLoop, f.procedure.stack.size()});
    if (isLoop) Proc_Emit(f.procedure, f.blocks.back().label + ":");
}

void Return(function_t& f) {
    procedure_t& p = f.procedure;
    // The stack can be empty in spite of a result where the end is not reached. A return needs a
    // word all the same, so it then gives 0.
    const bool hasValue = f.signature.result != WASM_NO_VALUE && !p.stack.empty();
    Proc_Emit(p, Expr_Apply(p, {hasValue ? Proc_PopWord(p) : Expr_Constant(0)}, "return").code);
}

void CloseBlock(function_t& f) {
    const block_t block = f.blocks.back();
    f.blocks.pop_back();
    // A loop's label already stands at its start. The outermost block is the function's body, so a
    // branch to it arrives at the final return.
    if (!block.isLoop) Proc_Emit(f.procedure, block.label + ":");
    if (f.blocks.empty()) Return(f);
    f.procedure.stack.resize(block.stackHeight);
}

const std::string& ReadBranchLabel(function_t& f) {
    // Depth 0 is the innermost block: with three open, a depth of 2 means blocks[0], the
    // function's body.
    return f.blocks.at(f.blocks.size() - 1 - Wasm_ReadUnsigned(f.code)).label;
}

void Switch(function_t& f) {
    procedure_t& p = f.procedure;
    const std::string table = Proc_NewLabel(p);
    const uint32_t count = Wasm_ReadUnsigned(f.code);
    Proc_Emit(p, "data " + table);
    for (uint32_t i = 0; i < count; ++i) {
        const char* label = ReadBranchLabel(f).c_str();
        Proc_Emit(p, Str_Format("word %s; target %s", label, label));
    }

    const std::string index = Proc_Freeze(p, Proc_PopWord(p)).code;
    // The comparison is unsigned, so an index of -1 goes to the default just like one of count or
    // more. The default's label follows those of the table in the encoding, so it is read only
    // now.
    Proc_Emit(p, Str_Format("%s; const %u; geu %s", index.c_str(), count, ReadBranchLabel(f).c_str()));
    Proc_Emit(p, index + "; const 2; lsh; const " + table + "; add; load4; jump");
}

void TranslateInstruction(function_t& f) {
    procedure_t& p = f.procedure;
    // With no value waiting, no temporary is in use, and their slots can be given out again.
    if (p.stack.empty()) p.nextTemporary = f.firstTemporary;

    const auto opcode = f.code.Read<wasmOpcode_t>();
    // The loop in Translate ends only when the last block is closed, which a body without its end
    // never does.
    if (f.code.Failed()) Com_Error(ERROR_DROP, "the code is cut short");
    if (opcode >= WASM_FIRST_LOAD && opcode <= WASM_LAST_STORE) return AccessMemory(f, opcode);

    switch (opcode) {
    // bcom turns this constant back into NO_INSTRUCTION, which stops the module when it is called.
    case WASM_UNREACHABLE: return Proc_Emit(p, Str_Format("const %i; bcom; call; pop", ~NO_INSTRUCTION));
    case WASM_NOP: return;
    case WASM_BLOCK: return OpenBlock(f, false);
    case WASM_LOOP: return OpenBlock(f, true);
    case WASM_END: return CloseBlock(f);
    case WASM_BR: return Proc_Emit(p, "goto " + ReadBranchLabel(f));
    case WASM_BR_IF: return Proc_JumpIf(p, Proc_PopWord(p), ReadBranchLabel(f));
    case WASM_BR_TABLE: return Switch(f);
    case WASM_RETURN: return Return(f);
    case WASM_CALL: return CallDirectly(f);
    case WASM_CALL_INDIRECT: return CallIndirectly(f);
    case WASM_DROP: return static_cast<void>(Proc_Pop(p));
    case WASM_LOCAL_GET:
    case WASM_LOCAL_SET:
    case WASM_LOCAL_TEE: return AccessLocal(f, opcode);
    case WASM_GLOBAL_GET:
    case WASM_GLOBAL_SET: return AccessGlobal(f, opcode);
    case WASM_EXTENDED: return TranslateExtended(f);
    default: return Proc_Compute(p, opcode, f.code);
    }
}

// The frame holds the arguments of calls, then the locals, then the temporaries.
procedure_t Translate(const wasmModule_t& module, uint32_t index, int32_t argumentsEnd, int32_t frameSize) {
    const wasmFunction_t& source = module.functions[index];
    // The prefix keeps the labels of different functions apart in the one text of the module.
    function_t f = {module, source.signature, ByteReader{source.body}, {Str_Format("label%u_", index)}};
    PlaceLocals(f, argumentsEnd, frameSize);

    f.blocks.push_back({Proc_NewLabel(f.procedure)});
    while (!f.blocks.empty()) TranslateInstruction(f);
    return std::move(f.procedure);
}

}  // namespace

std::string Wasm_TranslateFunction(const wasmModule_t& module, uint32_t index) {
    // A first run, in a frame that is surely large enough, tells how large it has to be.
    const procedure_t trial = Translate(module, index, 0, VM_FRAME_LIMIT);
    // The trial put its locals at 0, so the two sizes add up: 16 bytes of arguments and 24 of
    // locals and temporaries make a frame of 40, in which the second run places the locals from 16
    // on.
    const int32_t frameSize = trial.argumentsEnd + trial.frameEnd;
    if (frameSize >= VM_FRAME_LIMIT) Com_Error(ERROR_DROP, "there are too many locals");

    const procedure_t procedure = Translate(module, index, trial.argumentsEnd, frameSize);
    return Str_Format("proc function%u %i\n", index, frameSize) + procedure.text + "endproc\n";
}
