/*
 * Wraps the Windows and C runtime calls for files and directories, reporting failure through null,
 * false or empty results instead of an error code. Opening has extra checks, because Windows
 * accepts names that lead to something other than the named file.
 */
#include "platform/files.h"

#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>

namespace {

// Names such as "con" and "nul" open a device in any directory.
bool IsFile(FILE* stream) {
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) == FILE_TYPE_DISK;
}

std::string FindExecutableDirectory() {
    // The last byte is kept out of both calls, so the text ends in a zero even when a path is cut
    // short.
    std::array<char, MAX_PATH> buffer{};
    GetModuleFileNameA(nullptr, buffer.data(), buffer.size() - 1);
    const std::string path = buffer.data();
    // For example, C:\Games\play.exe gives C:\Games, without the separator.
    if (const size_t separator = path.rfind('\\'); separator != std::string::npos) return path.substr(0, separator);
    return _getcwd(buffer.data(), buffer.size() - 1) ? buffer.data() : ".";
}

}  // namespace

stream_t Sys_OpenFile(const std::string& path, const char* mode) {
    // Windows drops trailing dots and spaces, so "a.cfg." would quietly open "a.cfg".
    if (path.empty() || path.back() == '.' || path.back() == ' ') return nullptr;

    stream_t stream{std::fopen(path.c_str(), mode)};
    if (stream && !IsFile(stream.get())) stream.reset();
    return stream;
}

std::optional<fileStatus_t> Sys_StatFile(const std::string& path) {
    struct _stat64 status {};
    if (_stat64(path.c_str(), &status) != 0) return std::nullopt;
    return fileStatus_t{static_cast<uint32_t>(status.st_size), status.st_mtime, status.st_ctime};
}

// False also when the directory exists already.
bool Sys_MakeDirectory(const std::string& path) {
    return _mkdir(path.c_str()) == 0;
}

bool Sys_RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str());
}

// MoveFileA does not replace, so this fails when the new name is taken.
bool Sys_RenameFile(const std::string& from, const std::string& to) {
    return MoveFileA(from.c_str(), to.c_str());
}

// True only when the attribute was set and has now been removed; a file that was writable already
// gives false.
bool Sys_ClearReadOnlyAttribute(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    return SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

// The entries include "." and ".." where the system lists them, so a caller that descends must
// skip both. A directory that can't be searched gives an empty list.
std::vector<directoryEntry_t> Sys_ReadDirectory(const std::string& directory) {
    std::vector<directoryEntry_t> entries;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;

    do {
        entries.push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return entries;
}

void Sys_RaiseStreamLimit() {
    constexpr int MAX_STREAMS = 2048;
    _setmaxstdio(MAX_STREAMS);
}

const std::string& Sys_ExecutableDirectory() {
    // Found once, on the first call, so a later change of the working directory does not alter the
    // answer.
    static const std::string directory = FindExecutableDirectory();
    return directory;
}

std::string Sys_DisplayPath(std::string_view path) {
    return std::string{path};
}

const char* Sys_NativeModuleSuffix() {
    return "x86_64.dll";
}
