// Whole-file saves. A new file takes the old one's place by a move, which readers see as one step; where the move is
// refused (another program holds the file open) or would split the file's hard links, the file is written in place.
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/shared/system/temporary_name.h"
#include "platform/system.h"
#include "platform/win32/system/handle.h"

namespace {

constexpr size_t MAX_NAME_LENGTH = 255;
constexpr size_t MAX_PATH_LENGTH = MAX_PATH - 1;
constexpr int CREATION_ATTEMPTS = 64;
constexpr std::string_view LOCAL_PREFIX = "\\\\?\\";
constexpr std::string_view NETWORK_PREFIX = "\\\\?\\UNC\\";
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD MAX_WRITE = 1u << 30;

DWORD refusedReplacement = ERROR_SUCCESS;

// A handle of CreateFile, which tells failure by a value of its own.
kernelHandle_t Opened(HANDLE handle) {
    return kernelHandle_t{handle == INVALID_HANDLE_VALUE ? nullptr : handle};
}

std::string SystemWords(DWORD error) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = text ? text : "error " + std::to_string(error);
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
    return words;
}

fileSave_t Failed(fileSaveResult_t result, const char* step, DWORD error) {
    return {result, std::string{step} + ": " + SystemWords(error)};
}

struct target_t {
    std::string path;  // the file itself, not a link to it
    bool exists = false;
    DWORD attributes = 0;
    DWORD links = 0;
};

std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string{} : path.substr(0, separator + 1);
}

// The path that the system finds at the end of the links, in the form that the ANSI calls take.
std::string FinalPath(HANDLE file, const std::string& path) {
    std::array<char, MAX_PATH> buffer{};
    const DWORD length = GetFinalPathNameByHandleA(file, buffer.data(), buffer.size(), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= buffer.size()) return path;
    const std::string_view found{buffer.data(), length};
    if (found.starts_with(NETWORK_PREFIX)) return "\\\\" + std::string{found.substr(NETWORK_PREFIX.size())};
    if (found.starts_with(LOCAL_PREFIX)) return std::string{found.substr(LOCAL_PREFIX.size())};
    return std::string{found};
}

std::optional<fileSave_t> Examine(const std::string& path, target_t& target) {
    target.path = path;
    const kernelHandle_t file = Opened(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
        return Failed(SAVE_NOT_OPENED, "looking at it", error);
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file.get(), &information))
        return Failed(SAVE_NOT_OPENED, "looking at it", GetLastError());
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fileSave_t{SAVE_NOT_OPENED, "it is a folder"};
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return fileSave_t{SAVE_READ_ONLY, "it is read-only"};

    const DWORD own = GetFileAttributesA(path.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT))
        target.path = FinalPath(file.get(), path);
    target.exists = true;
    target.attributes = information.dwFileAttributes & KEPT_ATTRIBUTES;
    target.links = information.nNumberOfLinks;
    return std::nullopt;
}

// A name of its own beside the file, no longer than a name or a path may be, however long the file's is.
std::string TemporaryPath(const std::string& path) {
    const std::string unique = Sys_TemporarySuffix();

    const std::string folder = FolderOf(path);
    std::string name = path.substr(folder.size());
    const size_t room = std::min(MAX_NAME_LENGTH, MAX_PATH_LENGTH - std::min(MAX_PATH_LENGTH, folder.size()));
    name.resize(std::min(name.size(), room - std::min(room, unique.size())));
    return folder + name + unique;
}

kernelHandle_t CreateBeside(const target_t& target, std::string& temporary) {
    for (int attempt = 0; attempt < CREATION_ATTEMPTS; ++attempt) {
        temporary = TemporaryPath(target.path);
        kernelHandle_t file = Opened(CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL | target.attributes, nullptr));
        if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return {};
}

// A folder that may not be written, or a path that is too long with the name beside it.
bool IsFolderRefusal(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_FILENAME_EXCED_RANGE ||
           error == ERROR_PATH_NOT_FOUND;
}

// A file that another program holds open, or one on another volume.
bool IsReplacementRefusal(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE || error == ERROR_NOT_SAME_DEVICE;
}

// The error that stopped the write, or 0.
DWORD WriteAt(HANDLE file, std::span<const uint8_t> bytes, uint64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED position = {};
        position.Offset = static_cast<DWORD>(offset);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD count = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAX_WRITE));
        if (!WriteFile(file, bytes.data(), wanted, &count, &position)) return GetLastError();
        if (count == 0) return ERROR_DISK_FULL;
        bytes = bytes.subspan(count);
        offset += count;
    }
    return ERROR_SUCCESS;
}

bool SetLength(HANDLE file, uint64_t length) {
    LARGE_INTEGER position = {};
    position.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, DWORD& error) {
    const kernelHandle_t file = Opened(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        error = GetLastError();
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    for (size_t done = 0; done < bytes.size();) {
        DWORD count = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, MAX_WRITE));
        if (!ReadFile(file.get(), bytes.data() + done, wanted, &count, nullptr) || count == 0) {
            error = count == 0 ? ERROR_HANDLE_EOF : GetLastError();
            return std::nullopt;
        }
        done += count;
    }
    return bytes;
}

// What lies beyond the old end goes first, so that a disk that cannot take it finds the old bytes as they were; only
// then are they overwritten, in clusters that the file has already. Another program may hold it open meanwhile.
fileSave_t WriteInPlace(const target_t& target, std::span<const uint8_t> bytes) {
    kernelHandle_t file = Opened(CreateFileA(target.path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.get(), &size)) return Failed(SAVE_FAILED, "opening it in place", GetLastError());

    const uint64_t oldSize = static_cast<uint64_t>(size.QuadPart);
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(oldSize, bytes.size()));
    if (const DWORD error = WriteAt(file.get(), bytes.subspan(kept), kept)) {
        return Failed(SetLength(file.get(), oldSize) ? SAVE_FAILED : SAVE_DAMAGED, "writing in place", error);
    }
    if (const DWORD error = WriteAt(file.get(), bytes.first(kept), 0)) {
        return Failed(SAVE_DAMAGED, "writing in place", error);
    }
    if (bytes.size() < oldSize && !SetLength(file.get(), bytes.size())) {
        return Failed(SAVE_DAMAGED, "shortening it in place", GetLastError());
    }
    if (!FlushFileBuffers(file.get())) return Failed(SAVE_DAMAGED, "flushing it to the disk", GetLastError());
    if (!CloseHandle(file.release())) return Failed(SAVE_DAMAGED, "closing it", GetLastError());
    return {};
}

enum placement_t { PLACED, PLACE_IN_PLACE, NOT_PLACED };

struct placed_t {
    placement_t placement = PLACED;
    fileSave_t failure;
};

// Puts the file beside the target, which holds the new bytes and is open as `file`, in the target's place. When it
// must be written in place instead, the file beside is left for the caller; otherwise it is placed or gone.
placed_t Place(kernelHandle_t file, const std::string& temporary, const target_t& target) {
    const auto giveUp = [&](fileSave_t failure) {
        DeleteFileA(temporary.c_str());
        return placed_t{NOT_PLACED, std::move(failure)};
    };
    if (!FlushFileBuffers(file.get())) return giveUp(Failed(SAVE_FAILED, "flushing to the disk", GetLastError()));
    if (!CloseHandle(file.release())) return giveUp(Failed(SAVE_FAILED, "closing", GetLastError()));

    const DWORD refused = refusedReplacement;
    if (refused != ERROR_SUCCESS ||
        !MoveFileExA(temporary.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = refused != ERROR_SUCCESS ? refused : GetLastError();
        if (target.exists && IsReplacementRefusal(error)) return {PLACE_IN_PLACE};
        return giveUp(Failed(SAVE_FAILED, "replacing it", error));
    }
    return {};
}

bool MustStayInPlace(const target_t& target) {
    return target.exists && target.links > 1;
}

}  // namespace

fileSave_t Sys_SaveFile(const std::string& path, std::span<const uint8_t> bytes) {
    target_t target;
    if (const auto refused = Examine(path, target)) return *refused;
    if (MustStayInPlace(target)) return WriteInPlace(target, bytes);

    std::string temporary;
    kernelHandle_t file = CreateBeside(target, temporary);
    if (!file) {
        const DWORD error = GetLastError();
        if (target.exists && IsFolderRefusal(error)) return WriteInPlace(target, bytes);
        return Failed(target.exists ? SAVE_FAILED : SAVE_NOT_OPENED, "making a file beside it", error);
    }
    if (const DWORD error = WriteAt(file.get(), bytes, 0)) {
        file.reset();
        DeleteFileA(temporary.c_str());
        return Failed(SAVE_FAILED, "writing", error);
    }

    placed_t placed = Place(std::move(file), temporary, target);
    if (placed.placement != PLACE_IN_PLACE) return placed.failure;
    DeleteFileA(temporary.c_str());
    return WriteInPlace(target, bytes);
}

fileSave_t Sys_SaveWrittenFile(const std::string& written, const std::string& path) {
    const auto discard = [&](fileSave_t failure) {
        DeleteFileA(written.c_str());
        return failure;
    };
    target_t target;
    if (auto refused = Examine(path, target)) return discard(*refused);

    kernelHandle_t file =
        Opened(CreateFileA(written.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return discard(Failed(SAVE_FAILED, "opening what was written", GetLastError()));
    placed_t placed = MustStayInPlace(target) ? placed_t{PLACE_IN_PLACE} : Place(std::move(file), written, target);
    if (placed.placement != PLACE_IN_PLACE) return placed.failure;
    file.reset();

    DWORD error = ERROR_SUCCESS;
    const std::optional<std::vector<uint8_t>> bytes = ReadWhole(written, error);
    if (!bytes) return discard(Failed(SAVE_FAILED, "reading what was written", error));
    DeleteFileA(written.c_str());
    return WriteInPlace(target, *bytes);
}

void Sys_RefuseFileReplacement(int error) {
    refusedReplacement = static_cast<DWORD>(error);
}
