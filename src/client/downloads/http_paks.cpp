// An archive that the game state names, fetched from the server's web address instead of over the channel.
#include "base/error.h"
#include "base/print.h"
#include "client/connection/connection.h"
#include "client/downloads/downloads.h"
#include "client/downloads/http.h"
#include "client/input/user_commands.h"
#include "client/state.h"
#include "common/cvar.h"
#include "common/state.h"

// Lives on the heap at one address for the whole transfer, because libcurl keeps the pointer to
// sink that CL_cURL_BeginDownload gives it. Moving or freeing this while the easy handle is alive
// would leave the write callback with a dangling pointer.
struct httpTransfer_t {
    curlTransfer_t curl;
    archiveSink_t sink;
    std::string url;
};

// Deleting needs the complete type, which is defined in this source file, so code that merely owns
// the pointer can do without the definition.
void httpTransferDeleter_t::operator()(httpTransfer_t* transfer) const {
    delete transfer;
}

namespace {

constexpr int MAX_STEP_REPEATS = 100;

// libcurl ends a transfer when the count returned differs from the count offered, so a refused
// write answers 0. The reason stays in the sink, where Fail reads it.
size_t CL_cURL_CallbackWrite(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<archiveSink_t*>(user);
    const size_t length = size * count;
    return sink.Write({reinterpret_cast<const uint8_t*>(data), length}) ? length : 0;
}

// Returning 0 tells libcurl to go on. The total is 0 for as long as the size is not known.
int CL_cURL_CallbackProgress(void*, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    connection.download.receivedBytes = static_cast<int>(received);
    Cvar_SetInteger("cl_downloadSize", static_cast<int>(total));
    Cvar_SetInteger("cl_downloadCount", static_cast<int>(received));
    return 0;
}

// A drop error, raised once libcurl has returned; the temporary file goes with it.
[[noreturn]] void Fail(const httpTransfer_t& transfer, const curlResult_t& result) {
    // These are copies because CL_cURL_Cleanup destroys the transfer and CL_ForgetDownload empties
    // the name, yet the messages below need both.
    const std::string name = connection.download.name;
    const std::string url = transfer.url;
    const sinkFault_t fault = transfer.sink.fault;
    const std::string text = Curl_DescribeFailure(result, fault);
    const std::optional<engineError_t> caught = transfer.sink.error;
    CL_cURL_Cleanup();
    CL_ForgetDownload();
    // An engine error kept by the sink is thrown again as it was, ahead of the texts below.
    if (caught) throw *caught;

    if (fault == SINK_NOT_AN_ARCHIVE)
        Com_Error(ERROR_DROP, "CL_cURL_CallbackWrite: invalid pak signature for %s", name.c_str());
    if (fault == SINK_CANNOT_CREATE)
        Com_Error(ERROR_DROP, "CL_cURL_CallbackWrite: failed to open %s for writing", name.c_str());
    // Left for all other cases, among them a transfer that libcurl calls complete but whose sink
    // did not finish.
    Com_Error(ERROR_DROP, "Download Error: %s Code: %ld URL: %s", text.c_str(), result.status, url.c_str());
}

}  // namespace

void CL_cURL_BeginDownload(const std::string& localName, const std::string& url) {
    pakDownloads_t& download = connection.download;
    download.httpUsed = true;
    Com_Printf("URL: %s\n", url.c_str());
    Com_DevPrintf("***** CL_cURL_BeginDownload *****\nLocalname: %s\nRemoteURL: %s\n****************************\n",
                  localName.c_str(), url.c_str());
    // When CL_cURL_Step moves on to the next file, the finished transfer is still here and must go
    // before its pointer is replaced.
    CL_cURL_Cleanup();

    download.name = localName;
    // "base/a.pk3" is written as "base/a.pk3.tmp". InstallArchive renames it after its checks, and
    // CL_ForgetDownload removes whatever still has the temporary name.
    download.temporaryName = localName + ".tmp";
    Cvar_Set("cl_downloadName", localName.c_str());
    Cvar_Set("cl_downloadSize", "0");
    Cvar_Set("cl_downloadCount", "0");
    Cvar_SetInteger("cl_downloadTime", cls.realTime);
    download.expectedBlock = 0;
    download.receivedBytes = 0;
    download.file.Close();

    download.http.reset(new httpTransfer_t{.sink = {.temporaryName = download.temporaryName}, .url = url});
    httpTransfer_t& transfer = *download.http;
    transfer.curl.easy = curl_easy_init();
    if (!transfer.curl.easy) Com_Error(ERROR_DROP, "CL_cURL_BeginDownload: ycurl_easy_init() failed");

    CURL* easy = transfer.curl.easy;
    if (Cvar_IsOn(com.developer)) curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    // libcurl copies string options, so this local may end with the function.
    const std::string referer = Str_Format("Plexo://%s", NET_AdrToString(connection.serverAddress));
    curl_easy_setopt(easy, CURLOPT_REFERER, referer.c_str());
    Curl_SetCommonOptions(easy, CL_cURL_CallbackWrite, &transfer.sink, CL_cURL_CallbackProgress, nullptr);

    transfer.curl.multi = curl_multi_init();
    if (!transfer.curl.multi) Com_Error(ERROR_DROP, "CL_cURL_BeginDownload: ycurl_multi_init() failed");
    // This only queues the transfer; the data moves in CL_cURL_Step, frame by frame.
    const CURLMcode added = curl_multi_add_handle(transfer.curl.multi, easy);
    if (added != CURLM_OK)
        Com_Error(ERROR_DROP, "CL_cURL_BeginDownload: ycurl_multi_add_handle() failed: %s", curl_multi_strerror(added));

    // A long transfer would otherwise time the connection out.
    if (!(download.serverFlags & DOWNLOAD_STAY_CONNECTED) && !download.disconnectedForHttp) {
        // The packet must leave now: once disconnectedForHttp is set, CL_Frame returns before
        // CL_SendInput. The flag also keeps later files from disconnecting again, and makes
        // CL_FinishDownloads reconnect.
        CL_AddReliableCommand("disconnect", true);
        CL_SendPacketNow(REPEATS_OF_URGENT_PACKET);
        download.disconnectedForHttp = true;
    }
}

void CL_cURL_Step() {
    httpTransfer_t* transfer = connection.download.http.get();
    // A start that failed halfway can leave a transfer without its multi handle.
    if (!transfer || !transfer->curl.multi) return;
    const std::optional<curlResult_t> result = Curl_Step(transfer->curl, MAX_STEP_REPEATS);
    if (!result) return;

    const bool whole = transfer->sink.Finish();
    if (result->code != CURLE_OK || !whole) Fail(*transfer, *result);

    // The next file's transfer, or the end of them all, replaces this one.
    connection.download.restartPending = true;
    // Installs the finished file first, then frees this transfer on the way to the next file or
    // the end, so the local pointer must not be used afterwards.
    CL_StartNextDownload();
}

void CL_cURL_Cleanup() {
    httpTransfer_t* transfer = connection.download.http.get();
    if (!transfer) return;

    curlTransfer_t& curl = transfer->curl;
    // libcurl wants the easy handle taken out of the multi handle before either is freed. Each may
    // be null after a failed start.
    if (curl.multi && curl.easy) {
        const CURLMcode removed = curl_multi_remove_handle(curl.multi, curl.easy);
        if (removed != CURLM_OK) Com_DevPrintf("ycurl_multi_remove_handle failed: %s\n", curl_multi_strerror(removed));
    }
    if (curl.easy) curl_easy_cleanup(std::exchange(curl.easy, nullptr));
    if (curl.multi) {
        const CURLMcode cleaned = curl_multi_cleanup(std::exchange(curl.multi, nullptr));
        if (cleaned != CURLM_OK)
            Com_DevPrintf("CL_cURL_Cleanup: ycurl_multi_cleanup failed: %s\n", curl_multi_strerror(cleaned));
    }
    // Last, since the easy handle refers to the sink until it is cleaned up.
    connection.download.http.reset();
}
