/*
 * Carries out the engine's file operations on a file system that tells upper from lower case.
 * Paths go through Sys_NativePath, which turns the backslashes and looks for names that differ
 * only in case, and the result goes to the system. Failures come back as null, nothing, false or
 * an empty list, without a message. Spellings are not remembered, so a path that does not exist as
 * written costs directory listings on each call.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/text.h"
#include "platform/linux/system/native_path.h"

namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// A directory that cannot be opened is treated as an empty one.
template <class Visitor>
void ForEachEntry(const std::string& directory, Visitor visit) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing{opendir(directory.c_str()), closedir};
    if (!listing) return;
    while (const dirent* entry = readdir(listing.get())) visit(*entry);
}

// Spells one name of the path, whose directory is spelled already; false when it does not exist.
bool MatchCase(std::string& path, size_t start, size_t end) {
    // An empty name, from a leading or doubled slash, counts as matched. A name that exists as
    // written wins over others that differ in case.
    if (start == end || Exists(path.substr(0, end))) return true;

    const std::string name = path.substr(start, end - start);
    bool found = false;
    ForEachEntry(start == 0 ? "." : path.substr(0, start), [&](const dirent& entry) {
        if (found || !Str_EqualNoCase(entry.d_name, name)) return;
        path.replace(start, name.size(), entry.d_name);
        found = true;
    });
    return found;
}

// The product is made unsigned, where overflow wraps instead of being undefined.
int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(static_cast<uint64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
}

}  // namespace

// Mends the path from left to right, since a name can be looked up only once its directory is
// right. If main/maps exists without New.cfg, "main\MAPS\New.cfg" becomes "main/maps/New.cfg", so
// a new file lands in the existing folder.
std::string Sys_NativePath(std::string path) {
    std::ranges::replace(path, '\\', '/');
    if (Exists(path)) return path;

    for (size_t start = 0, end = 0; start < path.size(); start = end + 1) {
        end = std::min(path.find('/', start), path.size());
        // Below a name that does not exist there is nothing to match, so the rest stays as given.
        if (!MatchCase(path, start, end)) break;
    }
    return path;
}

stream_t Sys_OpenFile(const std::string& path, const char* mode) {
    if (path.empty() || path.ends_with('.') || path.ends_with(' ')) return nullptr;

    // 'e' keeps the file from child processes.
    stream_t stream{std::fopen(Sys_NativePath(path).c_str(), (std::string{mode} + 'e').c_str())};
    // On Linux fopen can open a directory for reading. Asking the open stream rather than the path
    // means that the answer is about the very file opened.
    struct stat status = {};
    if (stream && (fstat(fileno(stream.get()), &status) != 0 || S_ISDIR(status.st_mode))) stream.reset();
    return stream;
}

std::optional<fileStatus_t> Sys_StatFile(const std::string& path) {
    struct stat status = {};
    if (stat(Sys_NativePath(path).c_str(), &status) != 0) return std::nullopt;
    return fileStatus_t{static_cast<uint32_t>(status.st_size), Nanoseconds(status.st_mtim),
                        Nanoseconds(status.st_ctim)};
}

bool Sys_MakeDirectory(const std::string& path) {
    return mkdir(Sys_NativePath(path).c_str(), S_IRWXU | S_IRWXG | S_IRWXO) == 0;
}

bool Sys_RemoveFile(const std::string& path) {
    return unlink(Sys_NativePath(path).c_str()) == 0;
}

bool Sys_RenameFile(const std::string& from, const std::string& to) {
    const std::string target = Sys_NativePath(to);
    // rename would replace an existing target, hence the look beforehand.
    return !Exists(target) && std::rename(Sys_NativePath(from).c_str(), target.c_str()) == 0;
}

bool Sys_ClearReadOnlyAttribute(const std::string& path) {
    const std::string native = Sys_NativePath(path);
    struct stat status = {};
    // A file that its owner may already write gives false too: true means that the mode was
    // changed.
    if (stat(native.c_str(), &status) != 0 || (status.st_mode & S_IWUSR)) return false;
    return chmod(native.c_str(), status.st_mode | S_IWUSR) == 0;
}

std::vector<directoryEntry_t> Sys_ReadDirectory(const std::string& directory) {
    const std::string native = Sys_NativePath(directory);
    std::vector<directoryEntry_t> entries;
    ForEachEntry(native, [&](const dirent& entry) {
        std::error_code error;
        // A link's type does not tell what it points to, and some file systems give no type at
        // all.
        const bool mustAsk = entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
        const bool isDirectory =
            mustAsk ? std::filesystem::is_directory(native + '/' + entry.d_name, error) : entry.d_type == DT_DIR;
        entries.push_back({entry.d_name, isDirectory});
    });
    return entries;
}

void Sys_RaiseStreamLimit() {
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // Never lowers the limit nor passes the hard one: a soft limit of 1024 under a hard 4096
    // becomes 2048, while 4096 stays.
    limit.rlim_cur = std::clamp<rlim_t>(MAX_OPEN_STREAMS, limit.rlim_cur, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

const std::string& Sys_ExecutableDirectory() {
    static const std::string directory = [] {
        std::error_code error;
        std::string path = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        if (path.empty()) path = std::filesystem::current_path(error);
        std::ranges::replace(path, '/', '\\');
        return path;
    }();
    return directory;
}

std::string Sys_DisplayPath(std::string_view path) {
    std::string shown{path};
    std::ranges::replace(shown, '\\', '/');
    return shown;
}
