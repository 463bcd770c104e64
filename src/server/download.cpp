/*
 * Sends archives to clients as numbered blocks, with a window of blocks that may be under way at
 * once. SV_BeginDownload only notes the name; SV_SendDownloadBlocks later opens the file, reads
 * ahead and sends at most one message per client and call. SV_AcknowledgeBlock moves the window
 * on, and the acknowledgement of the empty end block completes the file. The state between these
 * calls is the client's downloadWindow_t, which SV_StopDownload frees.
 */
#include "server/download.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/print.h"
#include "common/zone.h"
#include "filesystem/files.h"
#include "filesystem/paths.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "server/clients.h"
#include "server/transmit.h"
#include "server/variables.h"

namespace {

constexpr int BLOCK_SIZE = 1024;
// At most 48 * 1024 = 49152 bytes are read but not yet acknowledged.
constexpr int WINDOW_BLOCKS = 48;
constexpr int RESEND_MSEC = 1000;
// Takes the place of the file's size in block 0, and the text of the refusal follows it.
constexpr int32_t REFUSED_SIZE = -1;

// The bits of sv_allowDownload.
constexpr int DOWNLOAD_ALLOWED = 1;
constexpr int DOWNLOAD_NOT_IN_GAME = 4;

// The archives that are sold, and so not handed out.
constexpr int BASE_STOCK_PAKS = 9;
constexpr const char* EXPANSION_GAME = "missionpack";
constexpr int EXPANSION_STOCK_PAKS = 4;

}  // namespace

// Blocks are counted from 0, and an empty one ends the file. A block's slot is its number modulo the window.
struct downloadWindow_t {
    // Between calls `acknowledged` <= `nextToSend` <= `read`, and `read` is at most WINDOW_BLOCKS
    // ahead of `acknowledged`.
    File file;
    int acknowledged = 0;
    int nextToSend = 0;  // goes back to `acknowledged` when the client falls silent
    // Never goes back, so a late acknowledgement still counts after `nextToSend` has been rewound.
    int everSent = 0;
    int read = 0;
    int sendTime = 0;  // of the last block that was sent or acknowledged
    std::array<std::array<uint8_t, BLOCK_SIZE>, WINDOW_BLOCKS> slots;
};

namespace {

// A file of 2500 bytes has blocks of 1024, 1024 and 452 bytes, and block 3 is empty. The lower
// bound of the clamp covers blocks past the end.
std::span<uint8_t> BlockOf(downloadWindow_t& window, int block) {
    const int64_t rest = window.file.Length() - int64_t{block} * BLOCK_SIZE;
    return std::span{window.slots[block % WINDOW_BLOCKS]}.first(std::clamp<int64_t>(rest, 0, BLOCK_SIZE));
}

// The number of the empty block: 3 for 2500 bytes, 2 for 2048 and 0 for an empty file.
int EndBlock(const downloadWindow_t& window) {
    return static_cast<int>(Math_RoundUp(window.file.Length(), BLOCK_SIZE) / BLOCK_SIZE);
}

bool IsReferenced(std::string_view pakName) {
    for (std::string_view rest = sv_vars.referencedPakNames->text; !rest.empty();) {
        const std::string_view word = rest.substr(0, rest.find(' '));
        if (!word.empty() && FS_PathsEqual(word, pakName)) return true;
        // Skips the word and the space behind it; the minimum is for the last word, which has
        // none.
        rest.remove_prefix(std::min(word.size() + 1, rest.size()));
    }
    return false;
}

std::string DisabledText(const char* name) {
    return Str_Format("Could not download \"%s\" because autodownloading is disabled on the server.\n\n", name) +
           (Cvar_IsOn(sv_vars.pure)
                ? "You will need to get this file elsewhere before you can connect to this pure server.\n"
                : "The server you are connecting to is not a pure server, set autodownload to No in your settings and "
                  "you might be able to join the game anyway.\n");
}

// Returns the text of a refusal, or an empty one.
std::string OpenDownload(client_t& client) {
    const char* name = client.downloadName;
    const auto refuse = [&](const char* logged, std::string told) {
        Com_Printf("clientDownload: %d : \"%s\" %s\n", SV_ClientNum(client), name, logged);
        return told;
    };

    std::string pakName = name;
    // The list is checked first, so a name that is not on it never reaches the file system.
    if (!FS_TrimExtension(pakName, ".pk3") || !IsReferenced(pakName))
        return refuse("is not referenced and cannot be downloaded.",
                      Str_Format("File \"%s\" is not referenced and cannot be downloaded.", name));
    if (FS_IsStockPakName(pakName, EXPANSION_GAME, EXPANSION_STOCK_PAKS))
        return refuse("cannot download kesh pk3 files",
                      Str_Format("Cannot autodownload Korvane file \"%s\"\n"
                                 "The Korvane mission pack can be found in your local game store.",
                                 name));
    if (FS_IsStockPakName(pakName, BASE_GAME, BASE_STOCK_PAKS))
        return refuse("cannot download kesh pk3 files", Str_Format("Cannot autodownload kesh pk3 file \"%s\"", name));
    // Only the first bit may be set of these two: 1 allows downloads, while 0, 4 and 5 refuse
    // them.
    if ((sv_vars.allowDownload->intValue & (DOWNLOAD_ALLOWED | DOWNLOAD_NOT_IN_GAME)) != DOWNLOAD_ALLOWED)
        return refuse("download disabled", DisabledText(name));

    File file = FS_SV_FOpenFileRead(name);
    if (!file)
        return refuse("file not found on server",
                      Str_Format("File \"%s\" not found on server for autodownloading.\n", name));

    Com_Printf("clientDownload: %d : beginning \"%s\"\n", SV_ClientNum(client), name);
    // Built in zone memory, so it must be destroyed and freed in two steps, as SV_StopDownload
    // does.
    client.download = new (Z_TagMalloc(sizeof(downloadWindow_t), TAG_CLIENTS)) downloadWindow_t{std::move(file)};
    return "";
}

// These messages have an end mark of their own before the one that every message gets.
void EndAndSend(client_t& client, msg_t& msg) {
    MSG_WriteByte(msg, svc_EOF);
    SV_Netchan_Transmit(client, msg);
}

// Block 0 has the file's size behind its number. The number wraps at 16 bits.
msg_t BeginBlock(const client_t& client, messageStorage_t& storage, int block, int32_t fileSize) {
    msg_t msg = SV_BeginMessage(client, storage);
    MSG_WriteByte(msg, svc_download);
    MSG_WriteShort(msg, block);
    if (block == 0) MSG_WriteLong(msg, fileSize);
    return msg;
}

void SendRefusal(client_t& client, std::string_view text) {
    // Clears the name too; otherwise the next round would try to open the file and refuse it
    // again.
    SV_StopDownload(client);
    messageStorage_t storage;
    msg_t msg = BeginBlock(client, storage, 0, REFUSED_SIZE);
    MSG_WriteString(msg, text);
    EndAndSend(client, msg);
}

// False when the file ends before its length.
bool ReadAhead(downloadWindow_t& window) {
    // Blocks are read strictly in order, and a slot is reused only when its old block has been
    // acknowledged: block 53 goes where block 5 was. The end block counts as read, though nothing
    // is read for it, so that it gets sent as well.
    for (; window.read - window.acknowledged < WINDOW_BLOCKS && window.read <= EndBlock(window); ++window.read) {
        const std::span<uint8_t> block = BlockOf(window, window.read);
        if (!block.empty() && FS_Read(block, window.file) != std::ssize(block)) return false;
    }
    return true;
}

bool SendNextBlock(client_t& client, downloadWindow_t& window) {
    // Everything read has been sent. After a second without sending or acknowledgement, all blocks
    // from the first unacknowledged one on are sent again.
    if (window.nextToSend == window.read) {
        if (SV_Since(window.sendTime) < RESEND_MSEC) return false;
        window.nextToSend = window.acknowledged;
    }

    const int number = window.nextToSend++;
    window.everSent = std::max(window.everSent, window.nextToSend);
    window.sendTime = svs.time;
    Com_DevPrintf("clientDownload: %d : writing block %d\n", SV_ClientNum(client), number);

    const std::span<const uint8_t> block = BlockOf(window, number);
    messageStorage_t storage;
    msg_t msg = BeginBlock(client, storage, number, window.file.Length());
    MSG_WriteShort(msg, static_cast<int>(block.size()));
    MSG_WriteData(msg, block);
    EndAndSend(client, msg);
    return true;
}

// Whether a message was sent.
bool ServeDownload(client_t& client) {
    if (!client.download) {
        if (const std::string refusal = OpenDownload(client); !refusal.empty()) {
            SendRefusal(client, refusal);
            return true;
        }
    }
    if (ReadAhead(*client.download)) return SendNextBlock(client, *client.download);

    SV_DropPlayer(client, "broken download");
    return false;
}

}  // namespace

void SV_BeginDownload(client_t& client) {
    // Comes before the copy, because it clears the name. It also ends a download that is still
    // running.
    SV_StopDownload(client);
    Y_strncpyz(client.downloadName, Cmd_Argv(1));
}

void SV_AcknowledgeBlock(client_t& client) {
    downloadWindow_t* window = client.download;
    const int block = Str_ToInt(Cmd_Argv(1));
    // Acknowledgements must come one by one and in order. A number that is repeated, skips ahead
    // or belongs to a block not sent yet drops the client.
    if (!window || block != window->acknowledged || block >= window->everSent)
        return SV_DropPlayer(client, "broken download");

    Com_DevPrintf("clientDownload: %d : client acknowledge of block %d\n", SV_ClientNum(client), block);
    if (block == EndBlock(*window)) {
        Com_Printf("clientDownload: %d : file \"%s\" completed\n", SV_ClientNum(client), client.downloadName);
        return SV_StopDownload(client);
    }

    ++window->acknowledged;
    // After a rewind the acknowledged block may be the very one due next. With both at 5, an
    // acknowledgement of 5 moves both to 6, and block 5 is not sent again.
    window->nextToSend = std::max(window->nextToSend, window->acknowledged);
    window->sendTime = svs.time;
}

void SV_AbortDownload(client_t& client) {
    if (client.downloadName[0] != '\0')
        Com_DevPrintf("clientDownload: %d : file \"%s\" aborted\n", SV_ClientNum(client), client.downloadName);
    SV_StopDownload(client);
}

int SV_SendDownloadBlocks() {
    int count = 0;
    // The name marks a wanted download, since the window does not exist before the first round. A
    // client whose channel is busy waits for a later call.
    for (client_t& client : svs.clients)
        if (client.state >= CS_CONNECTED && client.downloadName[0] != '\0' && !SV_IsChannelBusy(client))
            count += ServeDownload(client);
    return count;
}

// May be called at any time, also twice or without a download: the pointer is set to null as the
// memory is freed.
void SV_StopDownload(client_t& client) {
    client.downloadName[0] = '\0';
    if (!client.download) return;

    std::destroy_at(client.download);
    Z_Free(std::exchange(client.download, nullptr));
}
