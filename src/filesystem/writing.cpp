// Everything that changes the disk. Each path comes from GuardedPath.
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "filesystem/files.h"
#include "filesystem/handles.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "filesystem/state.h"
#include "filesystem/streams.h"
#include "platform/files.h"

namespace {

// What a name is relative to.
enum anchor_t { IN_GAME_DIRECTORY, IN_HOME_PATH };

// None when the name is too long for a path.
std::optional<std::string> HomePath(const char* name, anchor_t anchor) {
    FS_RequireInitialized();
    // The name takes the directory's place here, so it has to bring its own game directory, as in
    // basey3/notes.txt.
    if (anchor == IN_HOME_PATH) return FS_ComposeNamedPath(FS_GetHomePath(), name, {});
    return FS_ComposeNamedPath(FS_GetHomePath(), {}, name);
}

// Windows drops these from the end of a name, and reads a colon as the start of a stream: each hides an extension.
bool IsDisguised(std::string_view name, std::string_view osPath) {
    // The colon is looked for in the name alone, because a full Windows path has one after its
    // drive letter. The last character is taken from the composed path, which must not be empty;
    // GuardedPath has turned away empty names by then.
    return name.find(':') != std::string_view::npos ||
           std::string_view{". \\"}.find(osPath.back()) != std::string_view::npos;
}

// The path of a file that may be changed; none when the name is refused.
std::optional<std::string> GuardedPath(const char* operation, const char* name, anchor_t anchor, bool allowPk3) {
    // This comes first because the steps below measure and compose the name.
    if (!name || *name == '\0') return std::nullopt;

    const std::optional<std::string> composed = HomePath(name, anchor);
    if (!composed) {
        Com_Printf("^3WARNING: %s: refusing a name of %zu characters, too long for a path\n", operation,
                   std::strlen(name));
        return std::nullopt;
    }
    const std::string& osPath = *composed;
    // Only the caller's part is tested, not the configured home path in front of it.
    if (FS_HasTraversal(name)) {
        Com_Printf("WARNING: refusing to create relative path \"%s\"\n", Sys_DisplayPath(osPath).c_str());
        return std::nullopt;
    }
    if (IsDisguised(name, osPath)) return std::nullopt;

    // The extension is judged after the disguise test, since a trailing dot or a colon could hide
    // it. Unlike the refusals above, a guarded extension does not return to the caller: it is
    // fatal.
    if (const std::string extension{Path_GuardedExtension(osPath, allowPk3)}; !extension.empty()) {
        Com_Error(ERROR_FATAL, "%s: Not allowed to manipulate '%s' due to %s extension", operation,
                  Sys_DisplayPath(osPath).c_str(), extension.c_str());
    }
    return osPath;
}

File OpenForWriting(const char* operation, const char* name, anchor_t anchor, const char* mode) {
    // The anchor also decides about archives: the .pk3 allowance is given for names under the home
    // path and withheld in the game directory.
    const auto osPath = GuardedPath(operation, name, anchor, anchor == IN_HOME_PATH);
    if (!osPath) return {};
    if (fs.debug->intValue) Com_Printf("%s: %s\n", operation, Sys_DisplayPath(*osPath).c_str());
    if (anchor == IN_HOME_PATH) Com_DevPrintf("writing to: %s\n", Sys_DisplayPath(*osPath).c_str());

    // Without a handle for it, the file must not be emptied.
    FS_HandleForFile();
    stream_t stream = FS_CreateStream(*osPath, mode);
    // A file that cannot be opened gives the same empty File as a refused name.
    return stream ? FS_AddHandle({.name = name, .stream = std::move(stream)}, 0) : File{};
}

fileSave_t Save(const char* name, std::span<const uint8_t> bytes) {
    const auto osPath = GuardedPath("FS_FOpenFileWrite", name, IN_GAME_DIRECTORY, false);
    // The failure text stays empty here, and by that FS_ReportSave tells a refused name from a
    // file that would not open.
    if (!osPath) return {SAVE_NOT_OPENED};
    if (fs.debug->intValue) Com_Printf("FS_FOpenFileWrite: %s\n", Sys_DisplayPath(*osPath).c_str());
    return FS_WriteOSFile(*osPath, bytes);
}

// False when the source cannot be read or the target cannot be made. A copy that breaks off half-way is fatal.
bool FS_Copyfiles(const std::string& from, const std::string& to) {
    Com_Printf("copy %s to %s\n", Sys_DisplayPath(from).c_str(), Sys_DisplayPath(to).c_str());
    // The text is sought anywhere in the path, so a file such as old_journal.dat is left alone
    // too. Rename then returns false and keeps its source.
    if (from.find("journal.dat") != std::string::npos || from.find("journaldata.dat") != std::string::npos) {
        Com_Printf("Ignoring journal files\n");
        return false;
    }

    const stream_t source = Sys_OpenFile(from, "rb");
    const int length = source ? FS_StreamLength(source.get()) : -1;
    if (length < 0) return false;

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        // Running out of memory is turned into the engine's own fatal error, so no exception
        // leaves this function.
        Com_Error(ERROR_FATAL, "Memory alloc error in FS_Copyfiles()\n");
    }
    if (length > 0 && std::fread(bytes.data(), length, 1, source.get()) != 1) {
        Com_Error(ERROR_FATAL, "Short read in FS_Copyfiles()\n");
    }

    // The target is opened, and so emptied, only once the whole source is in memory. A source that
    // cannot be read leaves the target as it was.
    const stream_t target = FS_CreateStream(to, "wb");
    if (!target) return false;
    // Written bytes may still sit in the stream's buffer. Flushing brings out a full disk here,
    // before Rename goes on to remove the source.
    if ((length > 0 && std::fwrite(bytes.data(), length, 1, target.get()) != 1) || std::fflush(target.get()) != 0) {
        Com_Error(ERROR_FATAL, "Short write in FS_Copyfiles()\n");
    }
    return true;
}

bool Rename(const char* operation, const char* from, const char* to, anchor_t anchor) {
    // Both names are checked before either file is touched, so a refused target leaves the source
    // where it is.
    const auto source = GuardedPath("FS_Remove", from, anchor, true);
    const auto target = GuardedPath("FS_Remove", to, anchor, true);
    if (!source || !target) return false;
    if (fs.debug->intValue) {
        Com_Printf("%s: %s --> %s\n", operation, Sys_DisplayPath(*source).c_str(), Sys_DisplayPath(*target).c_str());
    }

    // The opened stream is a temporary and closes at the end of this statement, so it does not
    // hold the file open during the rename.
    if (!Sys_OpenFile(*source, "rb")) return false;
    // Without this, the removal below would delete the source itself when both names mean the same
    // file.
    if (FS_PathsEqual(*source, *target)) return true;

    // In the game directory an old target is cleared away first. Under the home path it is left
    // for Sys_RenameFile to deal with.
    if (anchor == IN_GAME_DIRECTORY) Sys_RemoveFile(*target);
    if (Sys_RenameFile(*source, *target)) return true;
    // A rename can fail where a copy works, for instance between two volumes. The source is
    // removed only after the copy has succeeded, and by then its stream is closed.
    if (!FS_Copyfiles(*source, *target)) return false;
    Sys_RemoveFile(*source);
    return true;
}

bool Exists(const char* name, const std::optional<std::string>& osPath) {
    return !FS_HasTraversal(name) && osPath && Sys_OpenFile(*osPath, "rb");
}

}  // namespace

File FS_FOpenFileWrite(const char* name) {
    return OpenForWriting("FS_FOpenFileWrite", name, IN_GAME_DIRECTORY, "wb");
}

File FS_FOpenFileAppend(const char* name) {
    return OpenForWriting("FS_FOpenFileAppend", name, IN_GAME_DIRECTORY, "ab");
}

File FS_SV_FOpenFileWrite(const char* name) {
    return OpenForWriting("FS_SV_FOpenFileWrite", name, IN_HOME_PATH, "wb");
}

File FS_PipeOpenWrite(std::span<const std::string> arguments, const char* name, const char* logName) {
    const auto osPath = GuardedPath("FS_PipeOpenWrite", name, IN_GAME_DIRECTORY, false);
    const auto logPath = GuardedPath("FS_PipeOpenWrite", logName, IN_GAME_DIRECTORY, false);
    if (!osPath || !logPath) return {};
    if (fs.debug->intValue) Com_Printf("FS_PipeOpenWrite: %s\n", Sys_DisplayPath(*osPath).c_str());

    // As in OpenForWriting, the handle is made sure of first, so that no process is started that
    // has nothing to hold it.
    FS_HandleForFile();
    // The output file is not opened here. Only its directory is made; what is written to the
    // handle goes to the process's input.
    FS_CreatePath(*osPath);
    FS_CreatePath(*logPath);
    auto process = Sys_StartProcess(arguments, *logPath);
    if (!process) return {};
    // The process id travels with the handle, beside the stream that feeds it.
    return FS_AddHandle({.name = name, .stream = std::move(process->input), .processId = process->id}, 0);
}

bool FS_WriteFile(const char* name, std::span<const uint8_t> bytes) {
    if (!name) Com_Error(ERROR_FATAL, "FS_WriteFile: NULL parameter");
    const fileSave_t save = Save(name, bytes);
    // For a refused name this is the message that names the file, as FS_ReportSave stays silent
    // then. When opening failed with a reason, both lines appear.
    if (save.result == SAVE_NOT_OPENED) Com_Printf("Failed to open %s\n", name);
    FS_ReportSave(name, save);
    return save.result == SAVE_DONE;
}

fileSave_t FS_SaveFile(const char* name, std::span<const uint8_t> bytes) {
    return Save(name, bytes);
}

fileSave_t FS_SaveWrittenFile(const char* written, const char* name) {
    const auto from = GuardedPath("FS_Rename", written, IN_GAME_DIRECTORY, false);
    const auto to = GuardedPath("FS_Rename", name, IN_GAME_DIRECTORY, false);
    if (!from || !to) return {SAVE_NOT_OPENED};
    if (fs.debug->intValue)
        Com_Printf("FS_Rename: %s --> %s\n", Sys_DisplayPath(*from).c_str(), Sys_DisplayPath(*to).c_str());
    // Unlike Rename, this removes no target beforehand and has no copy to fall back on; the
    // outcome is wholly that of Sys_SaveWrittenFile.
    return Sys_SaveWrittenFile(*from, *to);
}

void FS_ReportSave(std::string_view name, const fileSave_t& save) {
    // A string_view need not end in a null character, which %s relies on, hence the copy.
    const std::string shown{name};
    const char* failure = save.failure.c_str();
    switch (save.result) {
    case SAVE_DONE: return;
    case SAVE_NOT_OPENED:
        // A name refused before anything was tried has been told of already.
        if (save.failure.empty()) return;
        return Com_Printf("^3WARNING: %s could not be saved: %s\n", shown.c_str(), failure);
    case SAVE_READ_ONLY: return Com_Printf("^3WARNING: %s is read-only, and was not saved\n", shown.c_str());
    case SAVE_FAILED:
        return Com_Printf("^3WARNING: %s was not saved, and holds what it held: %s\n", shown.c_str(), failure);
    case SAVE_DAMAGED:
        return Com_Printf("^1WARNING: %s was saved only in part, and may be damaged: %s\n", shown.c_str(), failure);
    }
}

bool FS_HomeFileExists(const char* name) {
    // Asking goes through HomePath and not GuardedPath, so a question about a guarded extension is
    // answered instead of being fatal.
    return Exists(name, HomePath(name, IN_GAME_DIRECTORY));
}

bool FS_SV_FileExists(const char* name) {
    // The home path is asked first, and the base path only when the file is not there.
    return Exists(name, HomePath(name, IN_HOME_PATH)) || Exists(name, FS_ComposeNamedPath(FS_GetBasePath(), name, {}));
}

void FS_HomeRemove(const char* name) {
    if (const auto osPath = GuardedPath("FS_HomeRemove", name, IN_GAME_DIRECTORY, false)) Sys_RemoveFile(*osPath);
}

void FS_SV_Remove(const char* name) {
    // Archives may be removed here, which FS_HomeRemove does not allow.
    if (const auto osPath = GuardedPath("FS_Remove", name, IN_HOME_PATH, true)) Sys_RemoveFile(*osPath);
}

bool FS_Rename(const char* from, const char* to) {
    return Rename("FS_Rename", from, to, IN_GAME_DIRECTORY);
}

bool FS_SV_Rename(const char* from, const char* to) {
    return Rename("FS_SV_Rename", from, to, IN_HOME_PATH);
}

bool FS_ClearReadOnly(const char* name) {
    const auto osPath = GuardedPath("FS_ClearReadOnly", name, IN_GAME_DIRECTORY, false);
    return osPath && Sys_ClearReadOnlyAttribute(*osPath);
}
