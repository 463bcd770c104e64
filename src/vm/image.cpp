/*
 * Loads a module's image: reads the file, checks its header, fills the data region and collects
 * the jump targets. CheckHeader has to pass first, since the later steps rely on its offsets and
 * lengths. A further load into the same vm_t keeps the region and demands the same size. The
 * result holds the file itself, because the code is handed on as a view of its bytes.
 */
#include "vm/image.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/byte_reader.h"
#include "base/hash.h"
#include "base/print.h"
#include "base/text.h"

namespace {

// Sizes are powers of two, so the largest accepted is 2^30, and the exact length and the mask fit
// 32 signed bits.
constexpr int64_t REGION_LIMIT = int64_t{1} << 31;

// What is wrong with the header, if anything. Sums are 64-bit, and no field may be negative.
std::string CheckHeader(const vmHeaderVersion2_t& extended, int64_t fileSize) {
    const vmHeader_t& header = extended.common;
    const bool isVersion2 = header.vmMagic == VM_MAGIC_VER2;
    const int64_t codeEnd = int64_t{header.codeOffset} + header.codeLength;
    const int64_t dataEnd = int64_t{header.dataOffset} + header.dataLength;
    const int64_t litEnd = dataEnd + header.litLength;

    // Comes first, since the missing fields of a short file are zeros and would give a misleading
    // message.
    if (fileSize < static_cast<int64_t>(isVersion2 ? sizeof extended : sizeof header))
        return Str_Format("truncated image header (%i bytes long)", static_cast<int>(fileSize));
    if (!isVersion2 && header.vmMagic != VM_MAGIC_VER1) return Str_Format("bad file magic %08x", header.vmMagic);

    if (header.codeOffset < 0 || header.codeOffset >= fileSize)
        return Str_Format("bad code segment offset %i", header.codeOffset);
    if (header.codeLength <= 0 || codeEnd > fileSize)
        return Str_Format("bad code segment length %i", header.codeLength);
    // The segments touch: code at 32 with 100 bytes puts the data at 132.
    if (header.dataOffset != codeEnd || header.dataOffset >= fileSize)
        return Str_Format("bad data segment offset %i", header.dataOffset);
    if (header.dataLength < 0 || dataEnd > fileSize) return Str_Format("bad data segment length %i", header.dataLength);
    if (!isVersion2 && litEnd != fileSize) return Str_Format("bad lit segment length %i", header.litLength);
    // For the first version jtrgLength is 0 here, so the sum holds for it too.
    if (header.litLength < 0 || extended.jtrgLength < 0 || litEnd + extended.jtrgLength != fileSize)
        return "bad lit/jtrg segment length";

    if (header.bssLength < 0) return Str_Format("bad bss segment length %i", header.bssLength);
    // An instruction takes at least a byte, so 100 bytes of code hold at most 100 of them.
    if (header.instructionCount < 1 || header.instructionCount > header.codeLength)
        return Str_Format("bad instruction count %i", header.instructionCount);
    return {};
}

// What a short file lacks reads as zeros, and the first version has no jump targets.
vmHeaderVersion2_t ReadHeader(std::span<const uint8_t> file) {
    vmHeaderVersion2_t header{};
    std::copy_n(file.begin(), std::min(file.size(), sizeof header), Bytes_OfWritableRecord(header).begin());
    // In the first version these bytes already belong to the segments.
    if (header.common.vmMagic != VM_MAGIC_VER2) header.jtrgLength = 0;
    return header;
}

bool LoadData(vm_t& vm, const vmHeader_t& header, ByteReader& file, const std::string& path) {
    const auto initial = file.BytesAt(header.dataOffset, header.dataLength + header.litLength);
    const int64_t exactLength = std::ssize(initial) + int64_t{header.bssLength};
    // A power of two makes size - 1 a mask: 70000 bytes, allowance included, become 131072 with
    // the mask 0x1FFFF, if VM_PROGRAM_STACK is no larger.
    const int64_t size = std::bit_ceil<uint64_t>(std::max<int64_t>(exactLength + VM_STACK_ALLOWANCE, VM_PROGRAM_STACK));
    if (size >= REGION_LIMIT) {
        Com_Printf("^1%s: data segment is too large\n", "VM_LoadYVM");
        return false;
    }

    if (!vm.data) {
        vm.data = static_cast<uint8_t*>(Hunk_Alloc(size + VM_GUARD_BYTES, HUNK_HIGH));
    } else if (size == VM_DataSize(vm)) {
        // The copy below covers just the initial bytes, so the bss and the stack would otherwise
        // keep values of the last run.
        std::memset(vm.data, 0, size + VM_GUARD_BYTES);
    } else {
        Com_Printf("^3Warning: Data region size of %s not matching afterVM_Restart()\n", path.c_str());
        return false;
    }

    std::copy(initial.begin(), initial.end(), vm.data);
    vm.dataMask = static_cast<uint32_t>(size - 1);
    vm.exactDataLength = static_cast<int32_t>(exactLength);
    return true;
}

bool LoadOwnJumpTargets(vm_t& vm, RecordView<int32_t> list, bool restarting, const std::string& path) {
    Com_Printf("Loading %d jump table targets\n", static_cast<int>(list.size()));
    // No earlier list counts as 0 entries. On a mismatch the old list stays, but the data region
    // has been refilled by then.
    if (restarting && list.size() != (vm.jumpTargets ? vm.jumpTargets->size() : 0)) {
        Com_Printf("^3Warning: Jump table size of %s not matching after VM_Restart()\n", path.c_str());
        return false;
    }
    vm.jumpTargets = list.ToVector();
    return true;
}

// The list that was made for this very image and lies beside it. Most images have none, so a miss is not reported.
jumpTargetList_t VM_LoadJTS(const std::string& path, uint32_t imageChecksum, int imagePak) {
    const FileBuffer buffer = FS_ReadFile(path.c_str());
    if (!buffer) return {};
    // A list from another pak than the image's is refused, even if its checksum would match.
    if (FS_LastOpenPakIndex() != imagePak) {
        Com_DevPrintf(" invalid pak index %i (expecting %i) for %s.\n", FS_LastOpenPakIndex(), imagePak, path.c_str());
        return {};
    }

    ByteReader file{buffer.Bytes()};
    const auto header = file.Read<vmJumpTargetHeader_t>();
    if (file.Failed()) {
        Com_DevPrintf(" bad filesize %i for %s.\n", static_cast<int>(buffer.Bytes().size()), path.c_str());
    } else if (header.imageChecksum != imageChecksum) {
        Com_DevPrintf(" crc32 mismatch: %08X <-> %08X.\n", header.imageChecksum, imageChecksum);
    } else if (header.length != static_cast<int64_t>(file.Remaining())) {
        Com_DevPrintf(" bad file header.\n");
    } else {
        // An empty list is still a list, unlike the result of a failure. 400 bytes give 100
        // targets.
        return file.ReadArray<int32_t>(header.length / VM_WORD).ToVector();
    }
    return {};
}

void LoadExternalJumpTargets(vm_t& vm, int imagePak) {
    const std::string path = Str_Format("vm/%s.jts", vm.name);
    jumpTargetList_t list = VM_LoadJTS(path, vm.checksum, imagePak);
    if (list) {
        // Unlike the list inside an image, one of another length is reported and still taken.
        if (vm.jumpTargets && vm.jumpTargets->size() != list->size()) Com_Printf("^3Reload jts file\n");
        Com_Printf("Loading %d external jump table targets\n", static_cast<int>(list->size()));
        Com_Printf("Loading jts file %s...\n", path.c_str());
    }
    // Assigned even when no list was found, so that the targets of an earlier load do not stay.
    vm.jumpTargets = std::move(list);
}

}  // namespace

std::optional<vmImage_t> VM_LoadYVM(vm_t& vm) {
    const std::string path = Str_Format("vm/%s.yvm", vm.name);
    Com_Printf("Loading vm file %s...\n", path.c_str());
    FileBuffer buffer = FS_ReadFile(path.c_str());
    if (!buffer) {
        Com_Printf("Failed.\n");
        return {};
    }
    // Asked before the file of jump targets is opened, which would change the answer.
    const int pak = FS_LastOpenPakIndex();

    const vmHeaderVersion2_t extended = ReadHeader(buffer.Bytes());
    const vmHeader_t& header = extended.common;
    if (const std::string error = CheckHeader(extended, std::ssize(buffer.Bytes())); !error.empty()) {
        Com_Printf("^1%s\n", error.c_str());
        return {};
    }
    if (header.vmMagic == VM_MAGIC_VER2) Com_Printf("...which has vmMagic VM_MAGIC_VER2\n");
    // Covers the whole file, header included, and must be set before LoadExternalJumpTargets
    // compares it.
    vm.checksum = Com_Crc32(buffer.Bytes());

    ByteReader file{buffer.Bytes()};
    // Read before LoadData sets vm.data; afterwards a first load would look like a restart and be
    // refused for its new targets.
    const bool restarting = vm.data != nullptr;
    if (!LoadData(vm, header, file, path)) return {};

    if (header.vmMagic == VM_MAGIC_VER2) {
        const int32_t offset = header.dataOffset + header.dataLength + header.litLength;
        const auto list = file.ArrayAt<int32_t>(offset, extended.jtrgLength / VM_WORD);
        if (!LoadOwnJumpTargets(vm, list, restarting, path)) return {};
    } else {
        LoadExternalJumpTargets(vm, pak);
    }
    // The code is a view of bytes that the buffer owns, so it relies on their staying in place
    // when the buffer moves, and must not outlive the image.
    return vmImage_t{std::move(buffer), file.BytesAt(header.codeOffset, header.codeLength), header.instructionCount};
}
