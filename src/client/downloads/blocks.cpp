// An archive arriving in blocks over the game's own channel.
#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "client/connection/connection.h"
#include "client/demo/demo.h"
#include "client/downloads/downloads.h"
#include "client/input/user_commands.h"
#include "client/state.h"
#include "common/cvar.h"

namespace {

constexpr size_t EMPTY_ZIP_SIZE = 22;

// A block's number travels in 16 bits, so far into a large file 0 no longer means the first.
constexpr int BLOCK_NUMBER_MASK = 0xffff;
constexpr int FIRST_AMBIGUOUS_BLOCK = 32768;

constexpr int REPEATS_OF_LAST_ACKNOWLEDGE = 2;

void ReadTotalSize(msg_t& message) {
    const int32_t size = MSG_ReadLong(message);
    Cvar_SetInteger("cl_downloadSize", size);
    if (size < 0) Com_Error(ERROR_DROP, "%s", MSG_ReadString(message));
    connection.download.declaredSize = size;
}

// Bytes beyond the declared size are no part of the archive that the server named, and an archive cut short is none.
// Nothing is kept of either.
void CheckLength(int64_t length, bool ended) {
    const pakDownloads_t& download = connection.download;
    const bool over = length > download.declaredSize;
    if (!over && !(ended && length < download.declaredSize)) return;

    const std::string text = Str_Format("Download %s %s: %lld of the %d bytes declared", download.name.c_str(),
                                        over ? "runs past its size" : "ended short of its size",
                                        static_cast<long long>(length), download.declaredSize);
    CL_ForgetDownload();
    Com_Error(ERROR_DROP, "%s", text.c_str());
}

std::span<const uint8_t> ReadChunk(msg_t& message, std::span<uint8_t, MAX_MSGLEN> storage) {
    const int size = MSG_ReadShort(message);
    if (size < 0 || size > MAX_MSGLEN)
        Com_Error(ERROR_DROP, "CL_ParseDownload: Invalid size %d for download chunk", size);

    MSG_ReadData(message, storage.first(size));
    return storage.first(size);
}

bool OpenFile(std::span<const uint8_t> firstChunk) {
    pakDownloads_t& download = connection.download;
    if (!CL_IsPakSignature(firstChunk)) {
        Com_Printf("^3Invalid pak signature for %s\n", download.name.c_str());
        return false;
    }
    download.file = FS_SV_FOpenFileWrite(download.temporaryName.c_str());
    if (!download.file) Com_Printf("Could not create %s\n", download.temporaryName.c_str());
    return download.file;
}

void AcceptChunk(std::span<const uint8_t> chunk) {
    pakDownloads_t& download = connection.download;
    CheckLength(int64_t{download.receivedBytes} + static_cast<int64_t>(chunk.size()), chunk.empty());
    if (!chunk.empty() && FS_Write(chunk, download.file) == 0)
        Com_Error(ERROR_DROP, "Could not write %s", download.temporaryName.c_str());

    CL_AddReliableCommand(Str_FormatTemp("nextdl %d", download.expectedBlock++));
    download.receivedBytes = Math_WrapAdd(download.receivedBytes, static_cast<int>(chunk.size()));
    Cvar_SetInteger("cl_downloadCount", download.receivedBytes);

    if (chunk.empty()) {
        CL_SendPacketNow(REPEATS_OF_LAST_ACKNOWLEDGE);
        CL_StartNextDownload();
    }
}

}  // namespace

bool CL_ParseDownload(msg_t& message) {
    const pakDownloads_t& download = connection.download;
    if (download.temporaryName.empty()) {
        Com_Printf("Server sending download, but no download was requested\n");
        CL_AddReliableCommand("stopdl");
        return false;
    }

    CL_StopRecording();
    const int block = MSG_ReadShort(message) & BLOCK_NUMBER_MASK;

    // A block out of order ends the message: the server sends it again, and what follows is no operation.
    if (block != (download.expectedBlock & BLOCK_NUMBER_MASK)) {
        Com_DevPrintf("CL_ParseDownload: Expected block %d, got %d\n", download.expectedBlock, block);
        return false;
    }

    if (block == 0 && download.expectedBlock < FIRST_AMBIGUOUS_BLOCK) ReadTotalSize(message);
    std::array<uint8_t, MAX_MSGLEN> storage;
    const std::span<const uint8_t> chunk = ReadChunk(message, storage);

    // The caller reports a block that was cut short.
    if (MSG_IsPastEnd(message)) return true;

    if (download.file || OpenFile(chunk)) {
        AcceptChunk(chunk);
    } else {
        CL_AddReliableCommand("stopdl");
        CL_StartNextDownload();
    }
    return true;
}

bool CL_IsPakSignature(std::span<const uint8_t> bytes) {
    const std::string_view start = Bytes_AsText(bytes);
    return bytes.size() >= EMPTY_ZIP_SIZE && (start.starts_with("PK\3\4") || start.starts_with("PK\5\6"));
}
