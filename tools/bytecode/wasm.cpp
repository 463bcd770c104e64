/*
 * Reads a WebAssembly file into a wasmModule_t. Each section gets a reader of its own, and its
 * entries fill the lists and maps of the module; function bodies are only set apart here and not
 * decoded. Imports, functions, bodies and names share one numbering of functions, in which the
 * imports come first. The sections therefore have to arrive in the standard's order, with
 * signatures before the functions that use them, and functions before their bodies and names.
 */
#include "bytecode/wasm.h"

#include <algorithm>

#include "base/error.h"
#include "base/text.h"

namespace {

constexpr std::string_view FILE_START{"\0asm\1\0\0\0", 8};
constexpr std::string_view SYSTEM_CALL_IMPORT = "systemCall";
constexpr uint8_t FUNCTION_NAMES = 1;  // a part of the section "name"

// The values are the section ids of the file format. Ids left out here match no case in
// ReadSection, so their contents are passed over.
enum section_t : uint8_t {
    SECTION_CUSTOM,
    SECTION_TYPES,
    SECTION_IMPORTS,
    SECTION_FUNCTIONS,
    SECTION_GLOBALS = 6,
    SECTION_EXPORTS,
    SECTION_ELEMENTS = 9,
    SECTION_CODE,
    SECTION_DATA,
};

// Seven bits to a byte, the lowest first; the top bit says that more follow.
uint64_t ReadNumber(ByteReader& reader, bool isSigned) {
    constexpr uint8_t MORE = 0x80;
    constexpr uint8_t NEGATIVE = 0x40;
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const auto byte = reader.Read<uint8_t>();
        const int64_t digit = byte & (MORE - 1);
        const bool isLast = !(byte & MORE);
        // The last byte of a signed number carries the sign in bit 6. The bytes 0x80 0x7f give 0
        // and then 127 - 128 = -1, shifted by 7: -128. Unsigned, 0x96 0x01 is 22 + 128 = 150.
        value |= static_cast<uint64_t>(isLast && isSigned && (byte & NEGATIVE) ? digit - MORE : digit) << shift;
        if (isLast) break;
    }
    return value;
}

std::span<const uint8_t> ReadSized(ByteReader& reader) {
    return reader.ReadBytes(Wasm_ReadUnsigned(reader));
}

std::string ReadName(ByteReader& reader) {
    return std::string{Bytes_AsText(ReadSized(reader))};
}

// Only an i32.const followed by the end is accepted, so a float or a reference to another global
// is an error.
int32_t ReadConstant(ByteReader& reader) {
    const auto opcode = reader.Read<uint8_t>();
    const auto value = static_cast<int32_t>(Wasm_ReadSigned(reader));
    if (opcode != WASM_I32_CONST || reader.Read<uint8_t>() != WASM_END)
        Com_Error(ERROR_DROP, "an initial value is not a constant");
    return value;
}

// Where a segment of the table or the memory goes.
uint32_t ReadSegmentStart(ByteReader& reader) {
    // 0 marks a segment that is placed at a constant offset when the module is loaded.
    if (Wasm_ReadUnsigned(reader) != 0) Com_Error(ERROR_DROP, "a segment has no fixed place");
    return ReadConstant(reader);
}

// The failure check ends the loop when the data runs out, however large a count the file claims.
void ForEachEntry(ByteReader& reader, auto read) {
    for (uint32_t count = Wasm_ReadUnsigned(reader); count > 0 && !reader.Failed(); --count) read();
}

wasmSignature_t ReadSignature(ByteReader& reader) {
    wasmSignature_t signature;
    reader.Skip(1);
    ForEachEntry(reader, [&] { signature.parameters.push_back(Wasm_ReadType(reader)); });
    ForEachEntry(reader, [&] { signature.result = Wasm_ReadType(reader); });
    return signature;
}

void ReadImport(ByteReader& reader, wasmModule_t& module) {
    ReadName(reader);
    const std::string name = ReadName(reader);
    if (name != SYSTEM_CALL_IMPORT) Com_Error(ERROR_DROP, "'%s' is not defined", name.c_str());
    reader.Skip(1);
    module.functions.push_back({name, module.signatures.at(Wasm_ReadUnsigned(reader)), true});
}

void ReadFunction(ByteReader& reader, wasmModule_t& module) {
    // This name is made from the index and remains unless the section "name" has another one.
    const std::string name = Str_Format("function%zu", module.functions.size());
    module.functions.push_back({name, module.signatures.at(Wasm_ReadUnsigned(reader))});
}

void ReadGlobal(ByteReader& reader, wasmModule_t& module) {
    reader.Skip(2);  // its type, and whether it can change
    module.globals.push_back(ReadConstant(reader));
}

void ReadExport(ByteReader& reader, wasmModule_t& module) {
    const std::string name = ReadName(reader);
    // The kind is dropped, so functions and globals share one map, and the caller has to know
    // which of them an index means.
    reader.Skip(1);
    module.exports[name] = Wasm_ReadUnsigned(reader);
}

void ReadElements(ByteReader& reader, wasmModule_t& module) {
    uint32_t pointer = ReadSegmentStart(reader);
    ForEachEntry(reader, [&] { module.table[pointer++] = Wasm_ReadUnsigned(reader); });
}

void ReadBodies(ByteReader& reader, wasmModule_t& module) {
    // Imports have no body: with two of them, the first body belongs to functions[2].
    size_t index = std::ranges::count(module.functions, true, &wasmFunction_t::isSystemCall);
    ForEachEntry(reader, [&] { module.functions.at(index++).body = ReadSized(reader); });
}

void ReadData(ByteReader& reader, wasmModule_t& module) {
    const size_t start = ReadSegmentStart(reader);
    const auto bytes = ReadSized(reader);
    // Memory grows to the end of the segment but never shrinks, and gaps between segments are
    // zero. 16 bytes at 1024 need a size of 1040.
    module.memory.resize(std::max(module.memory.size(), start + bytes.size()));
    std::ranges::copy(bytes, module.memory.data() + start);
}

void ReadNames(ByteReader& reader, wasmModule_t& module) {
    if (ReadName(reader) != "name") return;
    while (reader.Remaining() > 0 && !reader.Failed()) {
        const auto kind = reader.Read<uint8_t>();
        ByteReader names{ReadSized(reader)};
        if (kind != FUNCTION_NAMES) continue;
        ForEachEntry(names, [&] {
            wasmFunction_t& function = module.functions.at(Wasm_ReadUnsigned(names));
            function.name = ReadName(names);
        });
    }
}

void ReadSection(section_t section, ByteReader& reader, wasmModule_t& module) {
    switch (section) {
    case SECTION_CUSTOM: return ReadNames(reader, module);
    case SECTION_TYPES: return ForEachEntry(reader, [&] { module.signatures.push_back(ReadSignature(reader)); });
    case SECTION_IMPORTS: return ForEachEntry(reader, [&] { ReadImport(reader, module); });
    case SECTION_FUNCTIONS: return ForEachEntry(reader, [&] { ReadFunction(reader, module); });
    case SECTION_GLOBALS: return ForEachEntry(reader, [&] { ReadGlobal(reader, module); });
    case SECTION_EXPORTS: return ForEachEntry(reader, [&] { ReadExport(reader, module); });
    case SECTION_ELEMENTS: return ForEachEntry(reader, [&] { ReadElements(reader, module); });
    case SECTION_CODE: return ReadBodies(reader, module);
    case SECTION_DATA: return ForEachEntry(reader, [&] { ReadData(reader, module); });
    }
}

}  // namespace

uint32_t Wasm_ReadUnsigned(ByteReader& reader) {
    return static_cast<uint32_t>(ReadNumber(reader, false));
}

int64_t Wasm_ReadSigned(ByteReader& reader) {
    return static_cast<int64_t>(ReadNumber(reader, true));
}

wasmType_t Wasm_ReadType(ByteReader& reader) {
    const auto type = reader.Read<wasmType_t>();
    if (type != WASM_I32 && type != WASM_I64 && type != WASM_F32 && type != WASM_NO_VALUE)
        Com_Error(ERROR_DROP, "bytecode has no doubles or vectors (type 0x%02x)", type);
    return type;
}

wasmModule_t Wasm_Read(std::span<const uint8_t> file) {
    ByteReader reader{file};
    if (Bytes_AsText(reader.ReadBytes(FILE_START.size())) != FILE_START)
        Com_Error(ERROR_DROP, "this is not a WebAssembly file");

    wasmModule_t module;
    while (reader.Remaining() > 0) {
        const auto section = reader.Read<section_t>();
        ByteReader contents{ReadSized(reader)};
        ReadSection(section, contents, module);
        // The outer reader fails if the section claims more bytes than the file has, the inner one
        // if the entries need more than the section has.
        if (reader.Failed() || contents.Failed()) Com_Error(ERROR_DROP, "section %i is cut short", section);
    }
    return module;
}
