// Maps and archives fetched by name from dl_source: for "download" and "dlmap", for a map that the game state names and
// the client lacks, and during demo playback.
#include <algorithm>
#include <array>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "client/connection/connection.h"
#include "client/downloads/downloads.h"
#include "client/downloads/http.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/cvar.h"
#include "common/state.h"
#include "filesystem/paths.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"

namespace {

// This cuts the dl_source pattern only; the finished URL may be longer once the name has gone in.
constexpr size_t MAX_URL = 259;
constexpr size_t MAX_HEADER_LINE = 1023;
constexpr size_t MAX_HEADER_NAME = 259;
// With the first call, one step makes at most 129 calls of curl_multi_perform.
constexpr int MAX_STEP_REPEATS = 128;
constexpr std::string_view NAME_PLACEHOLDER = "%m";
constexpr std::string_view ARCHIVE_EXTENSION = ".pk3";
constexpr char FIRST_PRINTABLE = ' ';
constexpr char LAST_PRINTABLE = '~';

// The state of the one transfer this code runs at a time. libcurl holds its address as the
// callbacks' user pointer, so it must stay in place until Com_DL_Reset has cleaned the handles.
struct downloadRecord_t {
    std::string url;
    std::string name;  // without ".pk3"
    std::string targetDirectory;
    curlTransfer_t curl;
    archiveSink_t sink;
    // Bytes expected, as libcurl reports them: 0 while the server has not told the total.
    int size = 0;
    int count = 0;
    bool headerCheck = false;  // the server may name the file
    bool notify = false;       // the client waits for it
    bool aborted = false;      // a callback stopped the transfer and has said why
    std::string progress;
};

downloadRecord_t download;

// Refusing '/', '\' and ':' keeps a name from leaving the target directory. An empty name passes,
// so callers must catch that case themselves.
bool IsPlainFileName(std::string_view name) {
    return std::ranges::all_of(
        name, [](char c) { return c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE && c != '/' && c != ':' && c != '\\'; });
}

// Takes off one extension in any letter case: "a.PK3" gives "a", but "a.pk3.pk3" gives "a.pk3".
std::string WithoutExtension(std::string name) {
    if (Str_EndsWithNoCase(name, ARCHIVE_EXTENSION)) name.resize(name.size() - ARCHIVE_EXTENSION.size());
    return name;
}

std::string SizeText(int64_t bytes) {
    if (bytes < 1024) return Str_Format("%iB", static_cast<int>(bytes));
    if (bytes < 1024 * 1024) return Str_Format("%iKB", static_cast<int>(bytes >> 10));
    // 104857 is about a tenth of a megabyte, so its quotient modulo 10 is the decimal digit:
    // 2621440 bytes give 2 and 25 % 10, hence "2.5MB".
    return Str_Format("%i.%iMB", static_cast<int>(bytes >> 20), static_cast<int>(bytes / 104857 % 10));
}

// Every placeholder becomes the escaped name; without one the name is appended as a last path element.
std::string ComposeUrl(std::string_view pattern, std::string_view escaped, bool& headerCheck) {
    std::string url{pattern.substr(0, MAX_URL)};
    headerCheck = url.find(NAME_PLACEHOLDER) != std::string::npos;
    if (!headerCheck) return url + (url.ends_with('/') ? "" : "/") + std::string{escaped};

    // The loop ends because the escaped name cannot bring in a new placeholder: escaping has
    // turned each '%' of the name into "%25".
    for (size_t at; (at = url.find(NAME_PLACEHOLDER)) != std::string::npos;)
        url.replace(at, NAME_PLACEHOLDER.size(), escaped);
    return url;
}

// The file name of a "content-disposition" line, as the server quoted it; none when the line names none.
std::optional<std::string> DispositionName(std::string_view line) {
    // Finds text without regard to case, since header names may come in any case.
    const auto find = [](std::string_view text, std::string_view what) {
        const auto found = std::search(text.begin(), text.end(), what.begin(), what.end(),
                                       [](char a, char b) { return Char_ToLower(a) == Char_ToLower(b); });
        return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
    };
    const size_t header = find(line, "content-disposition:");
    if (header == std::string_view::npos) return std::nullopt;
    line.remove_prefix(header);
    const size_t key = find(line, "filename=");
    if (key == std::string_view::npos) return std::nullopt;

    line.remove_prefix(key + std::string_view{"filename="}.size());
    // Without a line end find_first_of gives npos, and the minimum then falls back to the length
    // limit.
    line = line.substr(0, std::min(line.find_first_of("\r\n"), MAX_HEADER_NAME));
    if (!line.empty() && (line[0] == '"' || line[0] == '\'')) {
        // For "a.pk3" in quotes the closing one is at 6, so 5 characters from index 1 remain.
        // Without a closing quote the rest of the line is taken.
        const size_t closing = line.find(line[0], 1);
        line = line.substr(1, closing == std::string_view::npos ? std::string_view::npos : closing - 1);
    }
    return std::string{line};
}

// libcurl calls this for each header line, and the data has no terminating zero, hence the
// explicit length. Returning anything but that length makes libcurl fail the transfer, which
// Com_DL_Step then reports.
size_t Com_DL_HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto& record = *static_cast<downloadRecord_t*>(user);
    const size_t length = size * count;
    if (length > MAX_HEADER_LINE) {
        Com_Printf("^1Com_DL_HeaderCallback: header is too large.");
        record.aborted = true;
        return 0;
    }
    const std::optional<std::string> name = DispositionName({data, length});
    if (!name) return length;

    // The size check refuses a bare ".pk3", which would leave an empty name once the extension is
    // gone.
    if (name->size() <= ARCHIVE_EXTENSION.size() || !Str_EndsWithNoCase(*name, ARCHIVE_EXTENSION) ||
        !IsPlainFileName(*name)) {
        Com_Printf("^1Com_DL_HeaderCallback: bad file name '%s'\n", name->c_str());
        record.aborted = true;
        return 0;
    }
    // Only the final name changes. The temporary file keeps the name that Com_DL_Begin gave it.
    record.name = WithoutExtension(*name);
    return length;
}

// Hands the body to the sink, which holds back the first bytes until they prove to be an archive.
// A return of 0 stops the transfer, and the sink's fault tells Com_DL_Step the reason.
size_t Com_DL_CallbackWrite(char* data, size_t size, size_t count, void* user) {
    auto& record = *static_cast<downloadRecord_t*>(user);
    const size_t length = size * count;
    if (record.sink.Write({reinterpret_cast<const uint8_t*>(data), length})) return length;

    if (record.sink.fault == SINK_NOT_AN_ARCHIVE)
        Com_Printf("^3Com_DL_CallbackWrite(): invalid pak signature for %s.\n", record.name.c_str());
    return 0;
}

// Keeps the numbers and the progress line up to date; returning 0 lets the transfer go on.
int Com_DL_ProgressCallback(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& record = *static_cast<downloadRecord_t*>(user);
    record.size = static_cast<int>(total);
    record.count = static_cast<int>(received);
    // Escape is not looked for here: it goes to whatever holds the keys, and calls the transfer off only when it leaves
    // the game.
    if (record.notify && cls.state == CONN_CONNECTED) {
        Cvar_SetInteger("cl_downloadSize", record.size);
        Cvar_SetInteger("cl_downloadCount", record.count);
    }

    // The percentage needs a known total, which also keeps the division from zero: 512 of 2048
    // bytes give 51200 / 2048 = 25.
    record.progress = total > 0 ? Str_Format(" downloading %s: %s (%i%%)", record.name.c_str(),
                                             SizeText(received).c_str(), static_cast<int>(received * 100 / total))
                                : Str_Format(" downloading %s: %s", record.name.c_str(), SizeText(received).c_str());
    curl_off_t speed = 0;
    if (curl_easy_getinfo(record.curl.easy, CURLINFO_SPEED_DOWNLOAD_T, &speed) == CURLE_OK && speed > 0)
        record.progress += Str_Format(" %s/s", SizeText(speed).c_str());
    return 0;
}

// The home path's name for the archive. One of that name that exists keeps it, and the new one is told apart by the
// old one's checksum.
std::string FinalName(const downloadRecord_t& record) {
    std::string name = record.targetDirectory + '/' + record.name + std::string{ARCHIVE_EXTENSION};
    if (!FS_SV_FileExists(name.c_str())) return name;

    // The checksum is that of the archive already there. If it cannot be had, 0 stands in and the
    // name ends in ".00000000.pk3".
    const std::optional<int32_t> checksum = FS_PakFileChecksum(FS_ComposeOSPath(FS_GetHomePath(), name, ""));
    std::string other = Str_Format("%s/%s.%08x.pk3", record.targetDirectory.c_str(), record.name.c_str(),
                                   static_cast<uint32_t>(checksum.value_or(0)));
    // A file left under the second name gives way, so that the rename finds its target free.
    if (FS_SV_FileExists(other.c_str())) FS_SV_Remove(other.c_str());
    return other;
}

void Com_DL_Reset(downloadRecord_t& record);
bool Com_DL_Active(const downloadRecord_t& record);

// Ends a failed transfer. The text is printed first, then the record is emptied, and only then may
// the drop error be raised, so that no handle or temporary file outlives it.
bool Fail(downloadRecord_t& record, const char* text, long status) {
    Com_Printf("^1Download Error: %s Code: %ld\n", text, status);
    // Must be read before the reset, which clears notify.
    const bool raise = record.notify && cls.state == CONN_CONNECTED;
    Com_DL_Reset(record);
    if (raise) Com_Error(ERROR_DROP, "%s\n", "download error");
    return false;
}

// Prepares the handles and the names but receives nothing yet: Com_DL_Step does that from the next
// frame on. Each failure after the busy check resets the record, so a half-built transfer never
// counts as active.
bool Com_DL_Begin(downloadRecord_t& record, const char* localName, const char* pattern, bool notify) {
    if (Com_DL_Active(record)) {
        Com_Printf("^3 already downloading %s\n", record.name.c_str());
        return false;
    }
    Com_DL_Reset(record);

    record.curl.easy = curl_easy_init();
    if (!record.curl.easy) {
        Com_Printf("^1Com_DL_Begin: easy_init() failed\n");
        Com_DL_Reset(record);
        return false;
    }
    // A length of 0 lets libcurl measure the string itself. The result belongs to libcurl and goes
    // back through curl_free.
    char* escaped = curl_easy_escape(record.curl.easy, localName, 0);
    if (!escaped) {
        Com_Printf("^1Com_DL_Begin: easy_escape() failed\n");
        Com_DL_Reset(record);
        return false;
    }
    record.url = ComposeUrl(pattern, escaped, record.headerCheck);
    curl_free(escaped);
    Com_Printf("URL: %s\n", record.url.c_str());

    record.targetDirectory = Cvar_IsOn(cl_vars.dl_usebasey3) ? FS_GetBaseGameDir() : FS_GetCurrentGameDir();
    const std::string_view file = localName;
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name is kept.
    record.name = WithoutExtension(std::string{file.substr(file.rfind('/') + 1)});
    if (record.name.empty()) {
        Com_Printf("^3 empty filename after extension strip.\n");
        Com_DL_Reset(record);
        return false;
    }
    // A random part in the temporary name keeps it apart from leftovers of earlier transfers.
    uint32_t unique = 0;
    Com_RandomBytes(Bytes_OfWritableRecord(unique));
    record.sink = {.temporaryName =
                       Str_Format("%s/%s.%08x.tmp", record.targetDirectory.c_str(), record.name.c_str(), unique)};

    CURL* easy = record.curl.easy;
    if (Cvar_IsOn(com.developer)) curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, record.url.c_str());
    curl_easy_setopt(easy, CURLOPT_REFERER, record.url.c_str());
    Curl_SetCommonOptions(easy, Com_DL_CallbackWrite, &record, Com_DL_ProgressCallback, &record);
    // Only a URL with the placeholder lets the server name the file; otherwise the requested name
    // stands.
    if (record.headerCheck) {
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Com_DL_HeaderCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &record);
    }

    record.curl.multi = curl_multi_init();
    if (!record.curl.multi) {
        Com_Printf("^1Com_DL_Begin: multi_init() failed\n");
        Com_DL_Reset(record);
        return false;
    }
    if (curl_multi_add_handle(record.curl.multi, easy) != CURLM_OK) {
        Com_Printf("^1Com_DL_Begin: multi_add_handle() failed\n");
        Com_DL_Reset(record);
        return false;
    }

    // Set last, so that a failure above leaves the cl_download variables alone: the reset clears
    // them only under notify.
    record.notify = notify;
    if (notify) {
        Cvar_Set("cl_downloadName", record.name.c_str());
        Cvar_Set("cl_downloadSize", "0");
        Cvar_Set("cl_downloadCount", "0");
        Cvar_SetInteger("cl_downloadTime", cls.realTime);
    }
    return true;
}

// Returns 1 while the transfer goes on and 0 once it has ended, well or badly. An ended one is
// checked, renamed and announced here, outside libcurl, where errors may be raised.
int Com_DL_Step(downloadRecord_t& record) {
    const std::optional<curlResult_t> result = Curl_Step(record.curl, MAX_STEP_REPEATS);
    if (!result) return 1;

    // Closes the file, which must happen before it is read back and renamed.
    const bool whole = record.sink.Finish();
    // Copied, because the reset empties the sink that holds it. A file system error caught inside
    // a callback goes on from here.
    if (const std::optional<engineError_t> caught = record.sink.error) {
        Com_DL_Reset(record);
        throw *caught;
    }
    if (result->code != CURLE_OK || !whole) {
        Fail(record, Curl_DescribeFailure(*result, record.sink.fault), result->status);
        return 0;
    }

    const std::string temporaryPath = FS_ComposeOSPath(FS_GetHomePath(), record.sink.temporaryName, "");
    // A complete transfer may still carry damaged contents, so the members are checked while the
    // archive has its temporary name.
    if (const std::optional<std::string> damaged = FS_FindDamagedPakMember(temporaryPath)) {
        Fail(record, Str_Format("damaged download: %s does not match its CRC", damaged->c_str()).c_str(),
             result->status);
        return 0;
    }
    const std::string name = FinalName(record);
    if (!FS_SV_Rename(record.sink.temporaryName.c_str(), name.c_str())) {
        Fail(record, "the archive could not be renamed", result->status);
        return 0;
    }
    const bool notify = record.notify;
    // The file now lives under its final name; with the temporary name cleared, the reset has
    // nothing to delete.
    record.sink.temporaryName.clear();
    Com_DL_Reset(record);
    // Runs at once, so that the file system knows the new archive before the client asks for the
    // level again.
    Cbuf_ExecuteText(EXEC_NOW, "fs_restart\n");
    Com_Printf("^2%s downloaded\n", name.c_str());

    if (notify && connection.playback.active) {
        // The demo's game state is loaded already, so only a restart of the module brings the map in.
        cls.reloadModule = true;
        Cbuf_ExecuteText(EXEC_APPEND, "vid_restart\n");
    } else if (notify && cls.state == CONN_CONNECTED) {
        CL_AskForGameState();
    }
    return 0;
}

// Brings the record back to idle from any state, and may be called on an idle one. Whatever still
// has a temporary name is deleted.
void Com_DL_Reset(downloadRecord_t& record) {
    // The handles go first, so that no callback can touch the record while it is emptied, and the
    // file is closed before it is removed.
    record.curl.Clean();
    record.sink.file.Close();
    if (record.notify) {
        Cvar_Set("cl_downloadName", "");
        Cvar_Set("cl_downloadSize", "0");
        Cvar_Set("cl_downloadCount", "0");
        Cvar_Set("cl_downloadTime", "0");
    }
    record.url.clear();
    record.name.clear();
    record.progress.clear();
    record.aborted = false;
    if (!record.sink.temporaryName.empty()) FS_SV_Remove(record.sink.temporaryName.c_str());
    record.sink = {};
    record.notify = false;
}

bool Com_DL_Active(const downloadRecord_t& record) {
    return record.curl.easy && !record.url.empty();
}

}  // namespace

bool CL_Download(const char* command, const char* fileName, bool notify) {
    std::string_view name = Str_SkipChars(fileName, "\\/");
    // Drops any directories, so "maps/q3dm1" becomes "q3dm1".
    name = name.substr(name.rfind('/') + 1);
    if (!IsPlainFileName(name)) {
        Com_Printf("^3invalid file name: '%s'.\n", std::string{name}.c_str());
        return false;
    }
    if (Str_EqualNoCase(command, "dlmap")) {
        const std::string map = WithoutExtension(std::string{name});
        if (map.empty()) return false;
        // Only "dlmap" looks for the map in the archives at hand; "download" fetches without
        // asking.
        if (const std::optional<pakLocation_t> pak = FS_FindFileInPaks(Str_FormatTemp("maps/%s.bsp", map.c_str()))) {
            Com_Printf("^3 map %s already exists in %s.pk3\n", map.c_str(), pak->gamePath.c_str());
            return false;
        }
    }
    return Com_DL_Begin(download, std::string{name}.c_str(), cl_vars.dl_source->text, notify);
}

void CL_Download_f() {
    const char* argument = Cmd_Argv(1);
    if (*argument == '\0') {
        Com_Printf("usage: %s <mapname>\n", Cmd_Argv(0));
    } else if (std::string_view{argument} == "-") {
        // An argument of "-" calls off the running transfer, whether or not the client waits for
        // it.
        Com_DL_Reset(download);
    } else if (*cl_vars.dl_source->text == '\0') {
        Com_Printf("^3dl_source cvar is not set\n");
    } else {
        CL_Download(Cmd_Argv(0), argument, false);
    }
}

void CL_StepMapDownload() {
    // The result is not needed: Com_DL_Step resets the record itself when the transfer ends.
    if (Com_DL_Active(download)) Com_DL_Step(download);
}

bool CL_MapDownloadRuns() {
    // A transfer started from the console has notify off and does not count here.
    return Com_DL_Active(download) && download.notify;
}

void CL_CancelMapDownload() {
    // Printed before the reset, which clears the name.
    Com_Printf("%s: aborted\n", download.name.c_str());
    Com_DL_Reset(download);
}

void CL_EndMapDownload() {
    Com_DL_Reset(download);
}

const std::string& CL_MapDownloadProgress() {
    // Empty until libcurl first reports progress, and again after a reset.
    return download.progress;
}
