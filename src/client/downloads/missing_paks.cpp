// Which archives to fetch, one after the other, and what follows the last.
#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "client/client.h"
#include "client/commands.h"
#include "client/connection/connection.h"
#include "client/downloads/downloads.h"
#include "client/input/user_commands.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/hooks.h"
#include "filesystem/paths.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"

namespace {

constexpr char NAME_MARK = '@';

std::string TakeWaitingName() {
    std::string& waiting = connection.download.waiting;
    const size_t start = waiting.starts_with(NAME_MARK) ? 1 : 0;
    const size_t end = std::min(waiting.find(NAME_MARK, start), waiting.size());
    std::string name = waiting.substr(start, end - start);
    waiting.erase(0, end);
    return name;
}

// The checksum and the data are tested before the file gets a name under which it would be mounted. Whatever fails
// leaves nothing behind, so that the next connection fetches the archive again.
void InstallArchive() {
    const std::string name = connection.download.name;
    const std::string temporaryName = connection.download.temporaryName;
    connection.download.file.Close();

    const std::string osPath = FS_ComposeOSPath(FS_GetHomePath(), temporaryName, "");
    const bool expected = FS_IsReferencedPakFile(osPath, connection.download.announcedName);
    const std::optional<std::string> damaged = expected ? FS_FindDamagedPakMember(osPath) : std::nullopt;
    const bool installed = expected && !damaged && FS_SV_Rename(temporaryName.c_str(), name.c_str());
    CL_ForgetDownload();
    if (!expected) Com_Error(ERROR_DROP, "Incorrect checksum for file: %s", name.c_str());
    if (damaged)
        Com_Error(ERROR_DROP, "Damaged download: %s, in %s, does not match its CRC", damaged->c_str(), name.c_str());
    if (!installed) Com_Error(ERROR_DROP, "Could not create %s", name.c_str());
}

void BeginArchive(const std::string& localName, const std::string& shownName) {
    pakDownloads_t& download = connection.download;
    download.name = localName;
    download.temporaryName = localName + ".tmp";
    download.expectedBlock = 0;
    download.receivedBytes = 0;
    download.declaredSize = 0;
    download.restartPending = true;

    Cvar_Set("cl_downloadName", shownName.c_str());
    Cvar_Set("cl_downloadSize", "0");
    Cvar_Set("cl_downloadCount", "0");
    Cvar_SetInteger("cl_downloadTime", cls.realTime);
}

void RequestOverChannel(const std::string& localName, const std::string& remoteName) {
    const int allowed = cl_vars.allowDownload->intValue;
    if (allowed & DOWNLOAD_NO_UDP)
        Com_Error(ERROR_DROP, "UDP Downloads are disabled on your client. (cl_allowDownload is %d)", allowed);

    Com_DevPrintf("***** CL_BeginDownload *****\nLocalname: %s\nRemotename: %s\n****************************\n",
                  localName.c_str(), remoteName.c_str());
    BeginArchive(localName, remoteName);
    CL_AddReliableCommand("download " + remoteName);
}

// The server's web address, unless either side forbids it.
bool MayRedirect() {
    const int client = cl_vars.allowDownload->intValue;
    const int server = connection.download.serverFlags;
    if (client & DOWNLOAD_NO_REDIRECT) {
        if (!(server & DOWNLOAD_NO_REDIRECT))
            Com_Printf("WARNING: server allows download redirection, but it disabled by client configuration "
                       "(cl_allowDownload is %d)\n",
                       client);
        return false;
    }
    if (server & DOWNLOAD_NO_REDIRECT) {
        Com_Printf("WARNING: server does not allow download redirection (sv_allowDownload is %d)\n", server);
        return false;
    }
    if (connection.download.serverUrl.empty()) {
        Com_Printf("WARNING: server allows download redirection, but does not have sv_dlURL set\n");
        return false;
    }
    return true;
}

// A map that neither the server offers nor a demo brings: from dl_source, while the client waits.
bool StartMapDownload() {
    const bool offered = connection.download.serverFlags & DOWNLOAD_ENABLED;
    if (!Cvar_IsOn(cl_vars.mapAutoDownload) || (offered && !connection.playback.active)) return false;

    const std::string map = Info_ValueForKey(cl.Configstring(CFG_SERVERINFO), "mapname");
    if (map.empty() || FS_FileLength(Str_FormatTemp("maps/%s.bsp", map.c_str())) >= 0) return false;
    if (*cl_vars.dl_source->text == '\0') {
        Com_Printf("^3dl_source cvar is not set\n");
        return false;
    }
    if (!CL_Download("dlmap", map.c_str(), true)) return false;
    cls.state = CONN_CONNECTED;
    return true;
}

void LoadLevel() {
    // Waiting input may still call it off.
    cls.state = CONN_LOADING;
    com_hooks.eventLoop();
    if (cls.state != CONN_LOADING) return;

    CL_FlushMemory();
    CL_InitCGame();

    if (!connection.playback.active) {
        for (const char* name : {"callvote", "cv"}) {
            Cmd_AddCommand(name, nullptr);
            Cmd_SetCompletion(name, CL_CompleteConsoleLine);
        }
    }
    CL_SendPureChecksums();
    CL_SendPacketNow(REPEATS_OF_URGENT_PACKET);
}

}  // namespace

void CL_StartDownloads() {
    const bool allowed = (cl_vars.allowDownload->intValue & DOWNLOAD_ENABLED) != 0;
    const std::string missing = FS_ListMissingPaks(MAX_STRING_CHARS, allowed);

    if (!missing.empty() && allowed) {
        Com_Printf("Need paks: %s\n", missing.c_str());
        cls.state = CONN_CONNECTED;
        CL_ForgetDownload();
        connection.download.waiting = missing;
        CL_StartNextDownload();
        return;
    }
    if (!missing.empty()) {
        Com_Printf("\nWARNING: You are missing some files referenced by the server:\n%s"
                   "You might not be able to join the game\n"
                   "Go to the setting menu to turn on autodownload, or get the file elsewhere\n\n",
                   missing.c_str());
    }
    if (StartMapDownload()) return;
    CL_FinishDownloads();
}

void CL_StartNextDownload() {
    if (!connection.download.name.empty()) InstallArchive();

    const std::string remoteName = TakeWaitingName();
    const std::string localName = TakeWaitingName();
    if (localName.empty()) {
        CL_FinishDownloads();
        return;
    }
    if (!Str_EndsWithNoCase(localName, ".pk3")) Com_Error(ERROR_DROP, "Invalid download name: %s", localName.c_str());
    // The list gives each remote name as the server announced it, with ".pk3" added.
    connection.download.announcedName = Path_RemoveExtension(remoteName);
    if (MayRedirect()) {
        connection.download.httpAvailable = true;
        CL_cURL_BeginDownload(localName, connection.download.serverUrl + '/' + remoteName);
        connection.download.restartPending = true;
        return;
    }
    RequestOverChannel(localName, remoteName);
}

void CL_FinishDownloads() {
    pakDownloads_t& download = connection.download;
    if (std::exchange(download.httpUsed, false)) {
        CL_cURL_Cleanup();
        if (std::exchange(download.disconnectedForHttp, false)) {
            // The server was left for the transfer, so the way back is a new connection.
            if (std::exchange(download.restartPending, false)) FS_Startup(connection.checksumFeed);
            Cbuf_AddText("reconnect\n");
            return;
        }
    }
    if (std::exchange(download.restartPending, false)) {
        FS_Startup(connection.checksumFeed);
        CL_AskForGameState();
        return;
    }
    LoadLevel();
}

void CL_AskForGameState() {
    CL_AddReliableCommand("donedl");

    // The server answers with a game state, and sends it again only to a client whose packets name another level
    // than its own: so the one that the archives were missing for is no longer ours, or a lost answer would leave us
    // waiting for good.
    cl.serverId = NO_SERVER_ID;
}

void CL_ForgetDownload() {
    pakDownloads_t& download = connection.download;
    download.file.Close();
    if (!download.temporaryName.empty()) FS_SV_Remove(download.temporaryName.c_str());
    download.announcedName.clear();
    download.name.clear();
    download.temporaryName.clear();
    Cvar_Set("cl_downloadName", "");
}
