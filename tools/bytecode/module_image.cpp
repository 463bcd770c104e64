/*
 * Serializes an assembled module into the bytes of its files; the jump target file is tied to the
 * first version of the image by a checksum, so both have to come from the same unchanged
 * moduleImage_t.
 */
#include "bytecode/module_image.h"

#include "base/bytes.h"
#include "base/hash.h"
#include "base/text.h"
#include "vm/bytecode.h"

namespace {

int32_t ByteLength(const auto& elements) {
    return static_cast<int32_t>(Bytes_OfArray(elements).size());
}

}  // namespace

std::vector<uint8_t> Image_Write(const moduleImage_t& image, imageVersion_t version) {
    const bool holdsTargets = version == IMAGE_VERSION_2;
    const int32_t codeOffset = holdsTargets ? sizeof(vmHeaderVersion2_t) : sizeof(vmHeader_t);
    // Data is split into whole words and a rest of bytes: 10 bytes give a dataLength of 8 and a
    // litLength of 2. Both parts are still written in one piece.
    const int32_t literalLength = ByteLength(image.data) % VM_WORD;
    const vmHeader_t header = {
        .vmMagic = holdsTargets ? VM_MAGIC_VER2 : VM_MAGIC_VER1,
        .instructionCount = image.instructionCount,
        .codeOffset = codeOffset,
        .codeLength = ByteLength(image.code),
        .dataOffset = codeOffset + ByteLength(image.code),
        .dataLength = ByteLength(image.data) - literalLength,
        .litLength = literalLength,
        .bssLength = image.bssLength,
    };

    std::vector<uint8_t> file;
    Bytes_AppendRecord(file, header);
    // This length, in bytes and not in targets, completes the second version's header, so it has
    // to come before the code, which codeOffset expects right behind it.
    if (holdsTargets) Bytes_AppendRecord(file, ByteLength(image.jumpTargets));
    Bytes_Append(file, image.code);
    Bytes_Append(file, image.data);
    if (holdsTargets) Bytes_Append(file, Bytes_OfArray(image.jumpTargets));
    return file;
}

std::vector<uint8_t> Image_WriteJumpTargets(const moduleImage_t& image) {
    const uint32_t checksum = Com_Crc32(Image_Write(image, IMAGE_VERSION_1));
    std::vector<uint8_t> file;
    Bytes_AppendRecord(file, vmJumpTargetHeader_t{checksum, ByteLength(image.jumpTargets)});
    Bytes_Append(file, Bytes_OfArray(image.jumpTargets));
    return file;
}

std::string Image_WriteSymbols(const moduleImage_t& image) {
    std::string text;
    for (const moduleSymbol_t& symbol : image.symbols)
        text += Str_Format("0 %8x %s\n", symbol.instruction, symbol.name.c_str());
    return text;
}
