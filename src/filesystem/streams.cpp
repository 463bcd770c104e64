/*
 * Reads, creates and saves whole files by path, making missing directories only after a first
 * attempt to open has failed.
 */
#include "filesystem/streams.h"

#include "filesystem/paths.h"

int FS_StreamLength(FILE* stream) {
    const long position = std::ftell(stream);
    // A failed seek or tell gives -1, which passes the range test below and reaches the caller.
    const int64_t length = std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream) : -1;
    std::fseek(stream, position, SEEK_SET);
    return length <= INT32_MAX ? static_cast<int>(length) : -1;
}

stream_t FS_CreateStream(const std::string& osPath, const char* mode) {
    if (stream_t stream = Sys_OpenFile(osPath, mode)) return stream;
    FS_CreatePath(osPath);
    return Sys_OpenFile(osPath, mode);
}

std::optional<std::vector<uint8_t>> FS_ReadOSFile(const std::string& osPath) {
    const stream_t stream = Sys_OpenFile(osPath, "rb");
    const int length = stream ? FS_StreamLength(stream.get()) : -1;
    if (length < 0) return std::nullopt;

    std::vector<uint8_t> bytes(length);
    // The file is read as one item, so a short read counts as failure. An empty file skips the
    // call, which would return 0.
    if (length > 0 && std::fread(bytes.data(), length, 1, stream.get()) != 1) return std::nullopt;
    return bytes;
}

fileSave_t FS_WriteOSFile(const std::string& osPath, std::span<const uint8_t> bytes) {
    if (fileSave_t save = Sys_SaveFile(osPath, bytes); save.result != SAVE_NOT_OPENED) return save;
    FS_CreatePath(osPath);
    return Sys_SaveFile(osPath, bytes);
}
