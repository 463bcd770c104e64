// Finding files, and reading them whole.
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "filesystem/handles.h"
#include "filesystem/pak_cache.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "filesystem/state.h"
#include "filesystem/streams.h"
#include "platform/files.h"

namespace {

struct {
    // The number of FileBuffers that hold a block. The temporary hunk memory is cleared when it
    // falls back to 0.
    int loadStackDepth = 0;
    // 0 when there is no journal, which turns journaling off whatever the mode says.
    fileHandle_t journal = 0;
    journalMode_t journalMode = JOURNAL_OFF;
} reading;

// Where a name was found: in an archive, or as a file that is open already.
struct location_t {
    const fsSearchPath_t* node = nullptr;
    const fsPakEntry_t* member = nullptr;
    stream_t stream;
    // -1 stands for not found, and callers test this rather than the pointers. An empty file has 0
    // and counts as found.
    int length = -1;
};

const char* SearchName(const char* name) {
    FS_RequireInitialized();
    if (!name) Com_Error(ERROR_FATAL, "FS_FOpenFileRead: NULL 'filename' parameter passed\n");
    // Removes a single leading separator. The result points into the caller's text.
    return Path_IsSeparator(*name) ? name + 1 : name;
}

// The first node in search order that may be searched and holds the name wins. A plain file is
// opened at once, as that is also the test for its existence, and the stream travels with the
// result.
location_t Locate(const char* name) {
    if (FS_HasTraversal(name)) return {};

    const memberName_t memberName{name};
    for (const fsSearchPath_t& node : fs.searchPath) {
        if (node.pak) {
            const fsPakEntry_t* member = FS_FindPakMember(*node.pak, memberName);
            if (!member || !FS_IsSearchable(node)) continue;
            // A member of INT32_MAX bytes or more gets -1. The search ends here all the same, so
            // the caller sees a missing file rather than one from a later node.
            return {&node, member, nullptr, member->length < INT32_MAX ? static_cast<int>(member->length) : -1};
        }

        if (!FS_IsSearchable(node)) continue;
        const auto osPath = FS_ComposeNamedPath(node.path, node.gamedir, name);
        if (!osPath) continue;
        if (stream_t stream = Sys_OpenFile(*osPath, "rb")) {
            const int length = FS_StreamLength(stream.get());
            return {&node, nullptr, std::move(stream), length};
        }
    }
    return {};
}

File OpenMember(const pakRef_t& pak, const fsPakEntry_t& member, const char* name, bool unique) {
    FS_MarkReferenced(*pak, pak->NameOf(member));

    // A unique handle gets a newly opened reader and leaves the parked one for others. Otherwise
    // the parked reader is taken out of the cache, so no two handles share it.
    zipReader_t reader = unique ? nullptr : FS_TakeIdleReader(*pak);
    if (!reader) reader = FS_OpenZip(pak->osPath);
    if (!reader && unique) {
        Com_Printf("^1Couldn't reopen %s\n", Sys_DisplayPath(pak->osPath).c_str());
        return {};
    }
    if (!reader || !FS_OpenZipMember(reader, member)) {
        Com_Printf("^1Error opening %s@%s\n", pak->baseName.c_str(), name);
        return {};
    }

    if (fs.debug->intValue)
        Com_Printf("FS_FOpenFileRead: %s (found in '%s')\n", name, Sys_DisplayPath(pak->osPath).c_str());
    return FS_AddHandle({.name = name, .reader = std::move(reader), .pak = pak, .member = member, .unique = unique},
                        static_cast<int>(member.length));
}

File OpenPlain(const std::optional<std::string>& osPath, const char* name) {
    stream_t stream = FS_HasTraversal(name) || !osPath ? nullptr : Sys_OpenFile(*osPath, "rb");
    const int length = stream ? FS_StreamLength(stream.get()) : -1;
    // An empty file has length 0 and still gives a handle; a failed open gives -1 and none.
    return length < 0 ? File{} : FS_AddHandle({.name = name, .stream = std::move(stream)}, length);
}

// Scripts are journaled, so that a replay does not depend on what they hold by then.
journalMode_t JournalModeFor(const char* name) {
    FS_RequireInitialized();
    if (!name || *name == '\0') Com_Error(ERROR_FATAL, "FS_ReadFile with empty name");
    return reading.journal && std::strstr(name, ".cfg") ? reading.journalMode : JOURNAL_OFF;
}

// A length of 0 stands for a missing file.
void Record(const char* name, int32_t length, std::span<const uint8_t> contents) {
    if (length <= 0) {
        Com_DevPrintf("Writing zero for %s to journal file.\n", name);
    } else if (contents.empty()) {
        Com_DevPrintf("Writing len for %s to journal file.\n", name);
    } else {
        Com_DevPrintf("Writing %s to journal file.\n", name);
    }
    FS_Write(Bytes_OfRecord(std::max(length, 0)), reading.journal);
    FS_Write(contents, reading.journal);
    FS_Flush(reading.journal);
}

// What is left to read of an open file.
int BytesLeft(fileHandle_t handle) {
    const fsHandleRecord_t* record = FS_FindHandle(handle);
    // A journal inside an archive is measured by its member's length, other handles by their file.
    // With 100 bytes and a position of 40, 60 are left.
    const int length = record && record->reader ? static_cast<int>(record->member.length) : FS_HandleFileLength(handle);
    return length - FS_Tell(handle);
}

// -1 when the journal has ended or is corrupt.
int ReplayLength(const char* name) {
    Com_DevPrintf("Loading %s from journal file.\n", name);
    int32_t length = 0;
    // A short read gives -1, and so does any negative length.
    return FS_Read(Bytes_OfWritableRecord(length), reading.journal) == sizeof length ? std::max(length, -1) : -1;
}

FileBuffer ReadWhole(fileHandle_t handle, int length) {
    // A negative length gives a buffer without a block, which tests as false. A length of 0 gives
    // a block with just the terminator, so an empty file differs from a missing one.
    if (length < 0) return {};
    FileBuffer buffer{static_cast<size_t>(length)};
    if (FS_Read(buffer.Bytes(), handle) != length) return {};
    return buffer;
}

FileBuffer Replay(const char* name) {
    const int length = ReplayLength(name);
    // A recorded empty file also has length 0, so it comes back as a buffer without a block.
    if (length <= 0) return {};

    // A length that the rest of the journal cannot hold is damage, not a reason to ask the hunk for it.
    FileBuffer buffer = length <= BytesLeft(reading.journal) ? ReadWhole(reading.journal, length) : FileBuffer{};
    // Reached when a positive length was recorded but its contents are not there, for example 500
    // with 120 bytes left.
    if (!buffer) Com_Error(ERROR_FATAL, "Read from journalDataFile failed");
    return buffer;
}

}  // namespace

File FS_FOpenFileRead(const char* name, bool unique) {
    name = SearchName(name);
    location_t found = Locate(name);
    if (found.length < 0) return {};
    if (found.member) return OpenMember(found.node->pak, *found.member, name, unique);

    if (fs.debug->intValue) {
        Com_Printf("FS_FOpenFileRead: %s (found in '%s')\n", name, FS_ShownDirectory(*found.node).c_str());
    }
    return FS_AddHandle({.name = name, .stream = std::move(found.stream)}, found.length);
}

int FS_FileLength(const char* name) {
    // Measures without marking the archive as referenced. A plain file is opened for it and closed
    // again on return.
    return Locate(SearchName(name)).length;
}

File FS_Home_FOpenFileRead(const char* name) {
    FS_RequireInitialized();
    // The empty game makes this the current game directory under the home path.
    const auto osPath = FS_ComposeNamedPath(FS_GetHomePath(), {}, name);
    if (fs.debug->intValue && osPath) Com_Printf("FS_Home_FOpenFileRead: %s\n", Sys_DisplayPath(*osPath).c_str());
    return OpenPlain(osPath, name);
}

File FS_SV_FOpenFileRead(const char* name) {
    FS_RequireInitialized();
    for (const cvar_t* root : FS_Roots()) {
        // The name goes in as the game, so the path lies directly under the root and includes its
        // own game directory. The first root that has the file wins.
        const auto osPath = FS_ComposeNamedPath(root->text, name, {});
        if (fs.debug->intValue && osPath)
            Com_Printf("FS_SV_FOpenFileRead (%s): %s\n", root->name, Sys_DisplayPath(*osPath).c_str());
        if (File file = OpenPlain(osPath, name)) return file;
    }
    return {};
}

// One byte more than the file, set to zero, lets text be read as a C string. Bytes() does not
// count it.
FileBuffer::FileBuffer(size_t length) : block_{length + 1} {
    block_.Bytes().back() = 0;
    ++reading.loadStackDepth;
}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    // The old block leaves through this local, whose destructor counts it off at the end. By then
    // the new block is in place and still counted, so the depth cannot reach 0 and clear the
    // memory under it.
    const FileBuffer old = std::move(*this);
    block_ = std::move(other.block_);
    return *this;
}

FileBuffer::~FileBuffer() {
    // A buffer that was moved from, or never had a block, was not counted and must not lower the
    // depth.
    if (!block_) return;
    // Given back before the count falls, since clearing the temporary memory must not come while
    // the block is still held.
    block_ = {};
    if (--reading.loadStackDepth == 0) Hunk_ClearTempMemory();
}

int FS_LoadStackDepth() {
    return reading.loadStackDepth;
}

void FS_SetDataJournal(fileHandle_t journal, journalMode_t mode) {
    reading.journal = journal;
    reading.journalMode = mode;
}

FileBuffer FS_ReadFile(const char* name) {
    const journalMode_t journalMode = JournalModeFor(name);
    // A replay never looks at the disk, even if the script is there.
    if (journalMode == JOURNAL_REPLAY) return Replay(name);

    const File file = FS_FOpenFileRead(name, false);
    FileBuffer buffer = ReadWhole(file, file.Length());
    // A missing file has no bytes and is recorded as 0, like an empty one.
    if (journalMode == JOURNAL_RECORD) Record(name, static_cast<int32_t>(buffer.Bytes().size()), buffer.Bytes());
    return buffer;
}

int FS_ReadFileLength(const char* name) {
    const journalMode_t journalMode = JournalModeFor(name);
    if (journalMode == JOURNAL_REPLAY) {
        // An empty file was recorded like a missing one, and must not end the replay as a missing default.cfg would.
        const int length = ReplayLength(name);
        return length == 0 ? 1 : length;
    }

    // Opens the file rather than calling FS_FileLength, so an archive that holds it is marked as
    // referenced.
    const int length = FS_FOpenFileRead(name, false).Length();
    // Records the length without contents. The replay therefore has to come through this function
    // too: FS_ReadFile would take the bytes that follow for the script.
    if (journalMode == JOURNAL_RECORD) Record(name, length, {});
    return length;
}
