// The file system at the console: its commands, and the files of the core.
#include <algorithm>

#include "base/bytes.h"
#include "base/path.h"
#include "base/print.h"
#include "common/hooks.h"
#include "filesystem/files.h"
#include "filesystem/listing.h"
#include "filesystem/paths.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "filesystem/state.h"
#include "platform/files.h"

namespace {

// Bounds the output of one which command.
constexpr int MAX_WHICH_HITS = 32;

void FS_Path_f() {
    Com_Printf("Current search path:\n");
    for (const fsSearchPath_t& node : fs.searchPath) {
        if (!node.pak) {
            Com_Printf("%s\n", FS_ShownDirectory(node).c_str());
            continue;
        }
        Com_Printf("%s (%zu files)\n", Sys_DisplayPath(node.pak->osPath).c_str(), node.pak->entries.size());
        // The remark appears only while a pure list is in force, as otherwise no archive is shut
        // out.
        if (FS_IsPure()) Com_Printf(FS_IsSearchable(node) ? "    on the pure list\n" : "^3    not on the pure list\n");
    }
    Com_Printf("\n");
    FS_PrintHandles(false);
}

void FS_Dir_f() {
    if (Cmd_Argc() < 2 || Cmd_Argc() > 3) {
        Com_Printf("usage: dir <directory> [extension]\n");
        return;
    }

    Com_Printf("Directory of %s %s\n", Cmd_Argv(1), Cmd_Argv(2));
    Com_Printf("---------------\n");
    for (const std::string& name : FS_ListPathFiles(Cmd_Argv(1), Cmd_Argv(2))) Com_Printf("%s\n", name.c_str());
}

void FS_FilteredDir_f() {
    if (Cmd_Argc() < 2) {
        Com_Printf("usage: fdir <filter>\n");
        Com_Printf("example: fdir *y3dm*.bsp\n");
        return;
    }

    Com_Printf("---------------\n");
    std::vector<std::string> names = FS_ListFilesFiltered("", "", Cmd_Argv(1), FS_LIST_ANY);
    FS_SortFileNames(names);
    for (std::string& name : names) {
        // Done after the sorting and on the listed names alone, so that the output shows forward
        // slashes whatever separator the listing gave.
        std::ranges::replace(name, '\\', '/');
        Com_Printf("%s\n", name.c_str());
    }
    Com_Printf("%zu files listed\n", names.size());
}

void FS_TouchFile_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("Usage: touchFile <file>\n");
        return;
    }
    // The result is dropped at once: opening the file is the whole effect of the command.
    FS_FOpenFileRead(Cmd_Argv(1), false);
}

// Prints where one entry of the search path has the file, and returns whether it does. An archive
// is asked for a member, a directory by trying to open the file.
bool PrintIfFound(const fsSearchPath_t& node, const char* name) {
    if (node.pak) {
        if (!FS_FindPakMember(*node.pak, memberName_t{name})) return false;
        Com_Printf("File \"%s\" found in \"%s\"\n", name, Sys_DisplayPath(node.pak->osPath).c_str());
    } else {
        const auto osPath = FS_ComposeNamedPath(node.path, node.gamedir, name);
        // The order matters: names with traversal and paths that could not be composed are turned
        // down before osPath is dereferenced. The file is opened only to see that it can be read.
        if (FS_HasTraversal(name) || !osPath || !Sys_OpenFile(*osPath, "rb")) return false;
        Com_Printf("File \"%s\" found at \"%s\"\n", name, FS_ShownDirectory(node).c_str());
    }
    return true;
}

void FS_Which_f() {
    const char* name = Cmd_Argv(1);
    if (*name == '\0') {
        Com_Printf("Usage: which <file>\n");
        return;
    }
    // One leading separator is skipped, so "/maps/a.bsp" is looked up as "maps/a.bsp".
    if (Path_IsSeparator(*name)) ++name;

    int hits = 0;
    for (const fsSearchPath_t& node : fs.searchPath) {
        // The search goes on after a hit, so copies hidden behind an earlier entry are listed too,
        // in the order of the path. After 32 hits the remaining entries are no longer tried.
        if (hits < MAX_WHICH_HITS && PrintIfFound(node, name)) ++hits;
    }
    if (hits == 0) Com_Printf("File not found: \"%s\"\n", name);
}

void CompleteFileName(const char*, int wordNumber) {
    // Word 1 is the command itself, so only its first argument is completed.
    if (wordNumber == 2) Field_CompleteFilename("", "", false, FS_LIST_ANY);
}

void FS_Restart_f() {
    // Starting again with the present feed leaves that value unchanged.
    FS_Startup(fs.checksumFeed);
}

// Adding and removing both use this table, so a command entered here is also taken away again.
constexpr commandDefinition_t COMMANDS[] = {
    {"path", FS_Path_f},
    {"dir", FS_Dir_f},
    {"fdir", FS_FilteredDir_f},
    {"touchFile", FS_TouchFile_f},
    {"lsof", [] { FS_PrintHandles(true); }},
    {"which", FS_Which_f, CompleteFileName},
    {"fs_restart", FS_Restart_f},
};

std::optional<std::string> ReadScript(const char* name) {
    // The guard needs a name to last until the return; an unnamed temporary would be gone before
    // the read.
    const pureSuspension_t anyArchive;
    const FileBuffer file = FS_ReadFile(name);
    // A missing script gives no value, which the caller can tell from an empty one.
    if (!file) return std::nullopt;
    return file.Text();
}

// Tells three cases apart: no file, a file that is there but too large or not fully read, and a
// file with its text. With a limit of 1000, a file of 1000 bytes is read, and one of 1001 is
// reported as present without text.
homeFile_t ReadHomeFile(const char* name, size_t sizeLimit) {
    const File file = FS_Home_FOpenFileRead(name);
    if (!file) return {};
    if (static_cast<size_t>(file.Length()) > sizeLimit) return {true};

    std::string text(file.Length(), '\0');
    // After a short read the partial text is thrown away, so a cut-off file is not taken for a
    // whole one.
    if (FS_Read(Bytes_OfWritableArray(text), file) != file.Length()) return {true};
    return {true, text};
}

bool WriteHomeFile(const char* name, std::string_view text) {
    const fileSave_t save = FS_SaveFile(name, Bytes_OfText(text));
    // The outcome is reported here in either case, so the caller needs only the result.
    FS_ReportSave(name, save);
    return save.result == SAVE_DONE;
}

}  // namespace

void FS_AddCommands() {
    Cmd_AddCommands(COMMANDS);
}

void FS_RemoveCommands() {
    Cmd_RemoveCommands(COMMANDS);
}

// Gives the core its access to files through com_hooks, the same table in which ConnectCore fills
// other entries.
void FS_ServeCore() {
    com_hooks.readScript = ReadScript;
    com_hooks.readHomeFile = ReadHomeFile;
    com_hooks.writeHomeFile = WriteHomeFile;
    com_hooks.listFiles = FS_ListSortedFiles;
}
