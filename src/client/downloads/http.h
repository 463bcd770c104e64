// What the two transfers over HTTP share: libcurl's handles, driven a step a frame, and a file that only an archive
// may begin. No exception may cross libcurl, so its callbacks note a fault and the step reports it afterwards.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "filesystem/files.h"

constexpr const char* DOWNLOAD_USER_AGENT = "Nemra tolmar2021";
constexpr long MAX_DOWNLOAD_REDIRECTS = 5;
// A transfer that receives nothing for this long has stalled, and fails.
constexpr long STALLED_TRANSFER_SECONDS = 30;

enum sinkFault_t { SINK_OK, SINK_NOT_AN_ARCHIVE, SINK_CANNOT_CREATE, SINK_CANNOT_WRITE, SINK_TOO_SHORT };

// Where a body goes: held back until its first bytes show an archive, then written to the temporary file.
struct archiveSink_t {
    std::string temporaryName;  // with the game directory
    File file;
    std::vector<uint8_t> head;
    sinkFault_t fault = SINK_OK;
    std::optional<engineError_t> error;  // raised by the file system inside libcurl, to be raised again outside

    // False when the transfer must stop; `fault` tells why.
    bool Write(std::span<const uint8_t> bytes);

    // Closes the file. False, with a fault, when the body was too short to be an archive.
    bool Finish();
};

// Owns an easy handle inside a multi handle.
struct curlTransfer_t {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;

    curlTransfer_t() = default;
    curlTransfer_t(const curlTransfer_t&) = delete;
    curlTransfer_t& operator=(const curlTransfer_t&) = delete;
    ~curlTransfer_t() { Clean(); }

    // Quiet, and safe on a clean one.
    void Clean();
};

struct curlResult_t {
    CURLcode code;
    long status;  // the HTTP response's
};

// Runs the transfer: none while it goes on, else how it ended. `repeats` bounds the calls in one step.
std::optional<curlResult_t> Curl_Step(curlTransfer_t& transfer, int repeats);

// The options that both transfers set in the same way, after the URL and the referer: no text mode, the user agent,
// the body to `sink` through `write`, progress to `progress`, failure on HTTP errors, at most five redirects, the
// protocols HTTP, HTTPS, FTP and FTPS, and failure once a connection or a transfer has stalled.
void Curl_SetCommonOptions(CURL* easy, curl_write_callback write, void* writeData, curl_xferinfo_callback progress,
                           void* progressData);

// The text for a fault that libcurl did not see, and for a transfer that failed for either reason.
const char* Curl_DescribeFault(sinkFault_t fault);
const char* Curl_DescribeFailure(const curlResult_t& result, sinkFault_t fault);
