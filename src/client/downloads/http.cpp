/*
 * Drives a libcurl transfer without blocking and stores its body only if it begins like an
 * archive. Curl_SetCommonOptions wires the callbacks, Curl_Step moves the transfer on and tells
 * how it ended, and the write callback passes the bytes to archiveSink_t::Write. Errors inside
 * libcurl are kept in the sink as a fault or a caught exception. After the end, Finish must close
 * the file before the caller reads the fault and turns it into text.
 */
#include "client/downloads/http.h"

#include "client/downloads/downloads.h"
#include "common/cvar.h"
#include "common/state.h"

namespace {

// The shortest archive: an end record alone.
constexpr size_t ARCHIVE_HEAD_BYTES = 22;

constexpr const char* ALLOWED_PROTOCOLS = "http,https,ftp,ftps";

// Gathers bytes in head until there are enough to judge: pieces of 10 and 15 bytes are held, then
// checked and written together as 25. Once the file is open, bytes go straight to it.
bool WriteOrRaise(archiveSink_t& sink, std::span<const uint8_t> bytes) {
    if (!sink.file) {
        sink.head.insert(sink.head.end(), bytes.begin(), bytes.end());
        if (sink.head.size() < ARCHIVE_HEAD_BYTES) return true;
        if (!CL_IsPakSignature(sink.head)) {
            sink.fault = SINK_NOT_AN_ARCHIVE;
            return false;
        }
        sink.file = FS_SV_FOpenFileWrite(sink.temporaryName.c_str());
        if (!sink.file) {
            sink.fault = SINK_CANNOT_CREATE;
            return false;
        }
        // Empties head while keeping its bytes for this one write.
        const std::vector<uint8_t> first = std::exchange(sink.head, {});
        const bool written = FS_Write(first, sink.file) == static_cast<int>(first.size());
        if (!written) sink.fault = SINK_CANNOT_WRITE;
        return written;
    }
    if (bytes.empty()) return true;
    if (FS_Write(bytes, sink.file) != static_cast<int>(bytes.size())) {
        sink.fault = SINK_CANNOT_WRITE;
        return false;
    }
    return true;
}

}  // namespace

bool archiveSink_t::Write(std::span<const uint8_t> bytes) {
    try {
        return WriteOrRaise(*this, bytes);
    } catch (const engineError_t& caught) {
        // Kept for the caller to throw later, since an exception must not pass through libcurl's C
        // code.
        error = caught;
        fault = SINK_CANNOT_WRITE;
        return false;
    }
}

bool archiveSink_t::Finish() {
    // Read before closing. A file never opened means that too few bytes came, unless an earlier
    // fault explains it.
    const bool opened = file;
    file.Close();
    if (!opened && fault == SINK_OK) fault = SINK_TOO_SHORT;
    return fault == SINK_OK;
}

void curlTransfer_t::Clean() {
    // libcurl wants the easy handle taken out of the multi handle before either is freed.
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    easy = nullptr;
    multi = nullptr;
}

std::optional<curlResult_t> Curl_Step(curlTransfer_t& transfer, int repeats) {
    int running = 0;
    CURLMcode code = curl_multi_perform(transfer.multi, &running);
    for (int repeat = 0; code == CURLM_CALL_MULTI_PERFORM && repeat < repeats; ++repeat)
        code = curl_multi_perform(transfer.multi, &running);
    // Still asking for another call after all the repeats: the next step carries on.
    if (code == CURLM_CALL_MULTI_PERFORM) return std::nullopt;

    int waiting = 0;
    for (const CURLMsg* message; (message = curl_multi_info_read(transfer.multi, &waiting));) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != transfer.easy) continue;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        // The result is copied out, as the message does not outlive the handles.
        return curlResult_t{message->data.result, status};
    }
    return std::nullopt;
}

void Curl_SetCommonOptions(CURL* easy, curl_write_callback write, void* writeData, curl_xferinfo_callback progress,
                           void* progressData) {
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, DOWNLOAD_USER_AGENT);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, writeData);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, progressData);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_DOWNLOAD_REDIRECTS);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);

    // A server that holds the socket open and sends nothing would otherwise keep the player waiting for good.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, STALLED_TRANSFER_SECONDS);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, STALLED_TRANSFER_SECONDS);
}

const char* Curl_DescribeFailure(const curlResult_t& result, sinkFault_t fault) {
    // A broken transfer often leaves a short body too, so libcurl's own reason is preferred there.
    // Other sink faults caused the failure themselves and are named instead.
    if (result.code != CURLE_OK && (fault == SINK_OK || fault == SINK_TOO_SHORT))
        return curl_easy_strerror(result.code);
    return Curl_DescribeFault(fault);
}

const char* Curl_DescribeFault(sinkFault_t fault) {
    switch (fault) {
    case SINK_NOT_AN_ARCHIVE: return "not an archive";
    case SINK_CANNOT_CREATE: return "the file could not be created";
    case SINK_CANNOT_WRITE: return "the file could not be written";
    case SINK_TOO_SHORT: return "too short for an archive";
    default: return "";
    }
}
