// The operating system's files, libraries and child processes. Paths have backslashes and no case on every target.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t MAX_LISTED_FILES = 20479;
constexpr int MAX_OPEN_STREAMS = 2048;

struct streamCloser_t {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using stream_t = std::unique_ptr<FILE, streamCloser_t>;

// As fopen, for files only. Refuses an empty path and one that ends in '.' or ' ', which Windows would drop.
stream_t Sys_OpenFile(const std::string& path, const char* mode);

struct fileStatus_t {
    uint32_t size = 0;
    int64_t modified = 0;
    int64_t created = 0;

    bool operator==(const fileStatus_t&) const = default;
};

std::optional<fileStatus_t> Sys_StatFile(const std::string& path);

// Each tells whether it succeeded. Renaming does not replace an existing file.
bool Sys_MakeDirectory(const std::string& path);
bool Sys_RemoveFile(const std::string& path);
bool Sys_RenameFile(const std::string& from, const std::string& to);
bool Sys_ClearReadOnlyAttribute(const std::string& path);

enum fileSaveResult_t {
    SAVE_DONE,
    SAVE_NOT_OPENED,  // neither the file nor one beside it could be made; nothing changed
    SAVE_READ_ONLY,   // refused; nothing changed
    SAVE_FAILED,      // the old file is whole
    SAVE_DAMAGED,     // the file may hold neither: writing in place broke off, or the disk failed to take it
};

struct fileSave_t {
    fileSaveResult_t result = SAVE_DONE;
    std::string failure;  // what went wrong, in the system's words; it names no path
};

// Saves the bytes as the whole file, which afterwards holds all of its old bytes or all of the new, and keeps its
// mode, its owner where the process may keep it, its links and its name. A symbolic link is followed to the file
// that it names. The bytes go to a new file of a name of its own beside that one, which reaches the disk and then
// replaces it in one step, so that readers and other savers meanwhile find one file or the other, whole. Where it
// cannot replace it (a file mounted on its own, a folder that may not be written, a file that another program holds
// open) or would change its owner or split its hard links, the file is written in place instead, which readers may
// find half written: that keeps the old bytes when the disk cannot take the new, but a failure in the middle of
// overwriting them is SAVE_DAMAGED. A read-only file is refused. The folder must exist.
fileSave_t Sys_SaveFile(const std::string& path, std::span<const uint8_t> bytes);

// The same for bytes that were written whole into the file `written` beside it, which is gone afterwards either way.
fileSave_t Sys_SaveWrittenFile(const std::string& written, const std::string& path);

// Makes each replacement fail as the system fails it with that error code (0 lets them through), so that the saves
// write in place: for tests.
void Sys_RefuseFileReplacement(int error);

struct directoryEntry_t {
    std::string name;
    bool isDirectory = false;
};

// All that a directory holds, "." and ".." included, in no order.
std::vector<directoryEntry_t> Sys_ReadDirectory(const std::string& directory);

// The files with the extension (see Com_ExtensionMatch), or the directories when asked for or when it is "/". With an
// extension the names ascend by bytes; without one they descend by signed bytes, and a name keeps its place against
// the longer ones that begin with it.
std::vector<std::string> Sys_ListDirectory(const std::string& directory, std::string_view extension,
                                           bool wantDirectories);

// Every path below the directory that passes the filter (see Com_FilterPathMatch), in no order.
std::vector<std::string> Sys_ListDirectoryRecursive(const std::string& directory, std::string_view filter);

// Lets the run-time library keep MAX_OPEN_STREAMS open.
void Sys_RaiseStreamLimit();

// Where the executable is; also the default base path and home path.
const std::string& Sys_ExecutableDirectory();

// The path as this machine's own programs write it: for the user to read, and as the default of a path that the user
// may type. The engine takes both forms; it builds and keeps its own.
std::string Sys_DisplayPath(std::string_view path);

// What follows a module's name in the name of its native library.
const char* Sys_NativeModuleSuffix();

// Null when it cannot be loaded. A name that the file system would let a stranger write is fatal.
void* Sys_LoadLibrary(const std::string& path);

// Null, counted as a failure, for no library or no such symbol.
void* Sys_GetLibrarySymbol(void* library, const char* name);

// The failed look-ups since the last call.
int Sys_TakeSymbolErrorCount();

// Null is ignored.
void Sys_FreeLibrary(void* library);

struct childProcess_t {
    stream_t input;
    intptr_t id = 0;
};

// Starts the program arguments[0], found along PATH, without a shell. Its error output goes to the file `logPath`.
std::optional<childProcess_t> Sys_StartProcess(std::span<const std::string> arguments, const std::string& logPath);

// Closes its input and waits for it to end.
void Sys_FinishProcess(childProcess_t process);
