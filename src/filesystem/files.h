// Reading files along the search path, and writing them under the home path. No name may climb out of its directory
// (it is refused), and writing one with the extension of code or of an archive is fatal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "abi/services.h"
#include "common/hunk.h"
#include "platform/files.h"

constexpr int MAX_FILE_HANDLES = 64;
constexpr int NO_PAK = -1;

enum fsOwner_t { FS_OWNER_SYSTEM, FS_OWNER_GAME, FS_OWNER_CGAME, FS_OWNER_UI };

// Closes the handle; a bad one is ignored.
void FS_FCloseFile(fileHandle_t handle);

// Owns a handle, and stands for it wherever one is asked for. Records that outlive a frame may hold the bare handle.
class File {
public:
    File() = default;
    File(fileHandle_t handle, int length) : handle_{handle}, length_{length} {}
    File(File&& other) noexcept : handle_{other.Release()}, length_{other.length_} {}
    File& operator=(File&& other) noexcept {
        FS_FCloseFile(std::exchange(handle_, other.Release()));
        length_ = other.length_;
        return *this;
    }
    ~File() { Close(); }

    // 0, and so false, when nothing is open.
    operator fileHandle_t() const& { return handle_; }
    operator fileHandle_t() const&& = delete;

    // When it was opened: 0 for writing, -1 when opening failed.
    int Length() const { return length_; }

    void Close() { FS_FCloseFile(Release()); }
    fileHandle_t Release() { return std::exchange(handle_, 0); }

private:
    fileHandle_t handle_ = 0;
    int length_ = -1;
};

// Opens along the search path. A member that is not `unique` shares its archive's reader, which is quick, but any
// other that is opened meanwhile gets a reader of its own. With no handle left it is a drop error.
File FS_FOpenFileRead(const char* name, bool unique);

// The length that FS_FOpenFileRead would find, or -1. No archive counts as referenced for it.
int FS_FileLength(const char* name);

// Open in the home path's game directory. Writing makes the directories on the way.
File FS_FOpenFileWrite(const char* name);
File FS_FOpenFileAppend(const char* name);
File FS_Home_FOpenFileRead(const char* name);

// Open by a name that includes the game directory: reading tries every root, and writing allows an archive.
File FS_SV_FOpenFileRead(const char* name);
File FS_SV_FOpenFileWrite(const char* name);

// Opens by mode; an unknown mode is fatal.
File FSH_FOpenFile(const char* name, fsOpenMode_t mode);

// Starts a program (see Sys_StartProcess) that will make the file `name` from what is written to the handle. Its error
// output goes to `logName`. Both names are checked as for writing. Closing the handle waits for the program.
File FS_PipeOpenWrite(std::span<const std::string> arguments, const char* name, const char* logName);

// Returns the number of bytes read; 0 for a bad handle.
int FS_Read(std::span<uint8_t> buffer, fileHandle_t handle);

// Returns the number of bytes, or 0, with errno telling why, when not all were written. A bad handle is a drop error.
int FS_Write(std::span<const uint8_t> bytes, fileHandle_t handle);
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void FS_Printf(fileHandle_t handle, const char* format, ...);

// A plain file gives 0, or -1 on failure; a member of an archive gives `offset`. An unknown origin is fatal.
int FS_Seek(fileHandle_t handle, int offset, fsSeekOrigin_t origin);
int FS_Tell(fileHandle_t handle);

// For plain files. Flushing tells whether all that was written has reached the system.
bool FS_Flush(fileHandle_t handle);
void FS_SetUnbuffered(fileHandle_t handle);
int FS_HandleFileLength(fileHandle_t handle);

// The number of the archive that a handle reads from, and that the last opened file came from; or NO_PAK.
int FS_HandlePakIndex(fileHandle_t handle);
int FS_LastOpenPakIndex();

// A whole file in temporary hunk memory, with a terminator behind it. Free these in reverse order of reading.
class FileBuffer {
public:
    FileBuffer() = default;
    explicit FileBuffer(size_t length);
    FileBuffer(FileBuffer&&) noexcept = default;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    ~FileBuffer();

    // False when the file could not be read.
    explicit operator bool() const { return static_cast<bool>(block_); }

    std::span<uint8_t> Bytes() const {
        return block_ ? block_.Bytes().first(block_.Bytes().size() - 1) : block_.Bytes();
    }
    char* Text() const { return block_.As<char>().data(); }

private:
    TempBlock block_;
};

// Reads along the search path. An empty name is fatal.
FileBuffer FS_ReadFile(const char* name);

// The same for the length alone: -1 when missing. Unlike FS_FileLength it passes through the journal.
int FS_ReadFileLength(const char* name);

// How many FileBuffers exist.
int FS_LoadStackDepth();

// Saves a whole file in the home path's game directory, which afterwards holds all of its old bytes or all of the new,
// and keeps its mode, owner, links and name (see Sys_SaveFile); a read-only file is refused. Writing tells the user of
// a failure, with "Failed to open %s" when nothing could be opened, and says whether it saved; saving prints nothing.
bool FS_WriteFile(const char* name, std::span<const uint8_t> bytes);
fileSave_t FS_SaveFile(const char* name, std::span<const uint8_t> bytes);

// The same for the file `written`, whole, beside it, which is gone afterwards either way.
fileSave_t FS_SaveWrittenFile(const char* written, const char* name);

// Tells the user, when the save of the file of that name failed, why, and what the file holds now.
void FS_ReportSave(std::string_view name, const fileSave_t& save);

// In the home path's game directory. Renaming replaces the target.
bool FS_HomeFileExists(const char* name);
void FS_HomeRemove(const char* name);
bool FS_Rename(const char* from, const char* to);
bool FS_ClearReadOnly(const char* name);

// By names that include the game directory; these allow archives.
bool FS_SV_FileExists(const char* name);
void FS_SV_Remove(const char* name);
bool FS_SV_Rename(const char* from, const char* to);

// The file services of modules. A module reaches only the handles that it opened: any other does nothing, reads 0
// and seeks -1. Opening gives the length, 0 for writing, or -1; without `handle` it only asks for the length.
int FS_VM_OpenFile(const char* name, fileHandle_t* handle, fsOpenMode_t mode, fsOwner_t owner);
int FS_VM_ReadFile(std::span<uint8_t> buffer, fileHandle_t handle, fsOwner_t owner);
void FS_VM_WriteFile(std::span<const uint8_t> bytes, fileHandle_t handle, fsOwner_t owner);
int FS_VM_SeekFile(fileHandle_t handle, int offset, fsSeekOrigin_t origin, fsOwner_t owner);
void FS_VM_CloseFile(fileHandle_t handle, fsOwner_t owner);
void FS_VM_CloseLeakedFiles(fsOwner_t owner);
