// Reads the WebAssembly files that clang and its linker write. Anything else in one is a drop error.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"

enum wasmType_t : uint8_t { WASM_NO_VALUE = 0x40, WASM_F32 = 0x7d, WASM_I64 = 0x7e, WASM_I32 = 0x7f };

// The instructions that need a name. Runs of like ones are named by their ends, and looked up in tables.
enum wasmOpcode_t : uint8_t {
    WASM_UNREACHABLE = 0x00,
    WASM_NOP,
    WASM_BLOCK,
    WASM_LOOP,
    WASM_END = 0x0b,
    WASM_BR,
    WASM_BR_IF,
    WASM_BR_TABLE,
    WASM_RETURN,
    WASM_CALL,
    WASM_CALL_INDIRECT,
    WASM_DROP = 0x1a,
    WASM_SELECT,
    WASM_LOCAL_GET = 0x20,
    WASM_LOCAL_SET,
    WASM_LOCAL_TEE,
    WASM_GLOBAL_GET,
    WASM_GLOBAL_SET,
    WASM_FIRST_LOAD = 0x28,
    WASM_FIRST_STORE = 0x36,
    WASM_LAST_STORE = 0x3e,
    WASM_I32_CONST = 0x41,
    WASM_I64_CONST,
    WASM_F32_CONST,
    WASM_I32_EQZ = 0x45,
    WASM_I64_EQZ = 0x50,
    WASM_I64_EQ,
    WASM_I64_NE,
    WASM_I32_ROTL = 0x77,
    WASM_I32_ROTR,
    WASM_I64_AND = 0x83,
    WASM_I64_OR,
    WASM_I64_XOR,
    WASM_I64_SHL,
    WASM_I64_SHR_S,
    WASM_I64_SHR_U,
    WASM_F32_SQRT = 0x91,
    WASM_F32_MIN = 0x96,
    WASM_F32_MAX,
    WASM_F32_COPYSIGN,
    WASM_I32_WRAP_I64 = 0xa7,
    WASM_I64_EXTEND_I32_S = 0xac,
    WASM_I64_EXTEND_I32_U,
    WASM_F32_CONVERT_I32_U = 0xb3,
    WASM_I64_EXTEND8_S = 0xc2,
    WASM_I64_EXTEND16_S,
    WASM_I64_EXTEND32_S,
    WASM_EXTENDED = 0xfc,
};

// What follows WASM_EXTENDED.
enum wasmExtendedOpcode_t {
    WASM_I32_TRUNC_SAT_F32_S,
    WASM_I32_TRUNC_SAT_F32_U,
    WASM_MEMORY_COPY = 10,
    WASM_MEMORY_FILL,
};

struct wasmSignature_t {
    std::vector<wasmType_t> parameters;
    wasmType_t result = WASM_NO_VALUE;
};

struct wasmFunction_t {
    std::string name;
    wasmSignature_t signature;
    bool isSystemCall = false;  // the one thing that may be imported
    std::span<const uint8_t> body;
};

struct wasmModule_t {
    std::vector<wasmSignature_t> signatures;
    std::vector<wasmFunction_t> functions;
    std::vector<int32_t> globals;             // their initial values
    std::map<std::string, uint32_t> exports;  // the index of each among the functions or the globals
    std::map<uint32_t, uint32_t> table;       // the function that each function pointer stands for
    std::vector<uint8_t> memory;              // up to the last byte that has an initial value
};

// The result points into the file.
wasmModule_t Wasm_Read(std::span<const uint8_t> file);

// The variable-length numbers of the format.
uint32_t Wasm_ReadUnsigned(ByteReader& reader);
int64_t Wasm_ReadSigned(ByteReader& reader);

wasmType_t Wasm_ReadType(ByteReader& reader);
