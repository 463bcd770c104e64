/*
 * Keeps the table of open files, in which a handle is the index of its record. A record in use has
 * a stream or an archive reader, and reading, seeking and telling branch on that, while writing
 * and flushing go through FS_FileForHandle, which accepts streams alone. An opened file enters by
 * FS_AddHandle and leaves by FS_FCloseFile, which also hands a shared reader back to its archive.
 */
#include "filesystem/handles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/text.h"
#include "filesystem/pak_cache.h"
#include "filesystem/state.h"
#include "filesystem/streams.h"

namespace {

constexpr size_t SKIP_CHUNK = 0x10000;

std::array<fsHandleRecord_t, MAX_FILE_HANDLES> handles;
int lastOpenPakIndex = NO_PAK;

// Index 0 stays unused because 0 stands for no file, so valid handles run from 1 to 63.
bool IsInRange(fileHandle_t handle) {
    return handle > 0 && handle < MAX_FILE_HANDLES;
}

// The range is checked before the table is indexed, and a bad handle of whatever kind is a drop
// error, so callers use the result without a test.
FILE* FS_FileForHandle(fileHandle_t handle) {
    if (!IsInRange(handle)) Com_Error(ERROR_DROP, "FS_FileForHandle: out of range");
    if (handles[handle].reader) Com_Error(ERROR_DROP, "FS_FileForHandle: can't get FILE on zip file");
    if (!handles[handle].stream) Com_Error(ERROR_DROP, "FS_FileForHandle: NULL");
    return handles[handle].stream.get();
}

// A member can only be read forward, so going back starts it anew.
void SeekMember(const fsHandleRecord_t& record, int64_t target) {
    target = std::max<int64_t>(target, 0);
    // Going back from 100000 to 30000 reopens the member at 0 and then skips 30000 bytes; when it
    // cannot be reopened, the seek ends here.
    if (target < FS_TellZipMember(record.reader) && !FS_OpenZipMember(record.reader, record.member)) return;

    uint8_t skipped[SKIP_CHUNK];
    for (int64_t left = target - FS_TellZipMember(record.reader); left > 0;) {
        const int count = FS_ReadZipMember(record.reader, std::span{skipped}.first(std::min<size_t>(left, SKIP_CHUNK)));
        // Nothing more comes at the end of the member or at damage, and without this the loop
        // would not finish. A target past the end therefore stops at the end.
        if (count == 0) break;
        left -= count;
    }
}

}  // namespace

fileHandle_t FS_HandleForFile() {
    for (fileHandle_t handle = 1; handle < MAX_FILE_HANDLES; ++handle) {
        if (!handles[handle].InUse()) return handle;
    }
    Com_Error(ERROR_DROP, "FS_HandleForFile: none free");
}

File FS_AddHandle(fsHandleRecord_t record, int length) {
    const fileHandle_t handle = FS_HandleForFile();
    handles[handle] = std::move(record);
    // A plain file has no archive, so opening one sets this back to NO_PAK.
    lastOpenPakIndex = FS_HandlePakIndex(handle);
    return {handle, length};
}

fsHandleRecord_t* FS_FindHandle(fileHandle_t handle) {
    return IsInRange(handle) && handles[handle].InUse() ? &handles[handle] : nullptr;
}

void FS_FCloseFile(fileHandle_t handle) {
    if (!FS_FindHandle(handle)) return;

    // The slot is free again before the rest of the closing runs. A unique reader is not moved on
    // below, so it closes when this record goes out of scope.
    fsHandleRecord_t record = std::exchange(handles[handle], {});
    if (record.processId != 0) Sys_FinishProcess({std::move(record.stream), record.processId});
    if (record.reader && !record.unique) {
        // The reader goes back with no member open in it, ready for the next file from this
        // archive.
        FS_CloseZipMember(record.reader);
        FS_PakLruPush(*record.pak, std::move(record.reader));
    }
}

void FS_CloseAllHandles() {
    for (fileHandle_t handle = 1; handle < MAX_FILE_HANDLES; ++handle) FS_FCloseFile(handle);
}

int FS_Read(std::span<uint8_t> buffer, fileHandle_t handle) {
    FS_RequireInitialized();
    const fsHandleRecord_t* record = FS_FindHandle(handle);
    if (!record || buffer.empty()) return 0;

    if (record->reader) return FS_ReadZipMember(record->reader, buffer);
    return static_cast<int>(std::fread(buffer.data(), 1, buffer.size(), record->stream.get()));
}

int FS_Write(std::span<const uint8_t> bytes, fileHandle_t handle) {
    FS_RequireInitialized();
    FILE* stream = FS_FileForHandle(handle);
    if (bytes.empty()) return 0;

    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        // The caller may ask the system why.
        const int error = errno;
        Com_Printf("FS_Write: 0 bytes written\n");
        errno = error;
        return 0;
    }
    if (handles[handle].sync) std::fflush(stream);
    return static_cast<int>(bytes.size());
}

void FS_Printf(fileHandle_t handle, const char* format, ...) {
    char text[MAX_PRINT_TEXT];
    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(text, format, arguments);
    va_end(arguments);
    FS_Write(Bytes_OfText(text), handle);
}

int FS_Seek(fileHandle_t handle, int offset, fsSeekOrigin_t origin) {
    FS_RequireInitialized();
    if (origin < FS_ORIGIN_CURRENT || origin > FS_ORIGIN_START) Com_Error(ERROR_FATAL, "Bad origin in FS_Seek");

    if (const fsHandleRecord_t* record = FS_FindHandle(handle); record && record->reader) {
        // In the order that `origin` indexes: current, end, start. The sums are made in 64 bits,
        // so a large offset cannot overflow them.
        const int64_t origins[] = {FS_TellZipMember(record->reader), record->member.length, 0};
        SeekMember(*record, origins[origin] + offset);
        return offset;
    }

    constexpr int STREAM_ORIGINS[] = {SEEK_CUR, SEEK_END, SEEK_SET};
    return std::fseek(FS_FileForHandle(handle), offset, STREAM_ORIGINS[origin]) == 0 ? 0 : -1;
}

int FS_Tell(fileHandle_t handle) {
    const fsHandleRecord_t* record = FS_FindHandle(handle);
    if (record && record->reader) return FS_TellZipMember(record->reader);
    return static_cast<int>(std::ftell(FS_FileForHandle(handle)));
}

bool FS_Flush(fileHandle_t handle) {
    FILE* stream = FS_FileForHandle(handle);
    // The error mark of a stream stays set, so an earlier failed write gives false even when this
    // flush succeeds.
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

void FS_SetUnbuffered(fileHandle_t handle) {
    // Besides writing out what is pending, this checks the handle, so the index below is in range.
    FS_Flush(handle);
    handles[handle].sync = true;
}

int FS_HandleFileLength(fileHandle_t handle) {
    return FS_StreamLength(FS_FileForHandle(handle));
}

int FS_HandlePakIndex(fileHandle_t handle) {
    const fsHandleRecord_t* record = FS_FindHandle(handle);
    return record && record->pak ? record->pak->number : NO_PAK;
}

int FS_LastOpenPakIndex() {
    return lastOpenPakIndex;
}

const char* FS_OwnerTag(fsOwner_t owner) {
    constexpr const char* TAGS[] = {"SY", "YA", "CG", "UI"};
    return TAGS[owner];
}

void FS_PrintHandles(bool withOwners) {
    for (fileHandle_t handle = 1; handle < MAX_FILE_HANDLES; ++handle) {
        const fsHandleRecord_t* record = FS_FindHandle(handle);
        if (!record) continue;

        if (withOwners) {
            Com_Printf("%2i %2s %s\n", handle, FS_OwnerTag(record->owner), record->name.c_str());
        } else {
            Com_Printf("handle %i: %s\n", handle, record->name.c_str());
        }
    }
}
