// Files as modules reach them.
#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "filesystem/handles.h"

namespace {

// A free or out-of-range handle has no record and so belongs to no one.
bool IsOwnedBy(fileHandle_t handle, fsOwner_t owner) {
    const fsHandleRecord_t* record = FS_FindHandle(handle);
    return record && record->owner == owner;
}

// A bad mode is the engine's fault when the engine asks, and only the module's when a module does.
File OpenByMode(const char* name, fsOpenMode_t mode, errorCode_t badModeError) {
    // Gives an empty File: handle 0 and length -1, the same as a failed open.
    if (!name || *name == '\0') return {};

    switch (mode) {
    case FS_MODE_READ: return FS_FOpenFileRead(name, true);
    case FS_MODE_WRITE: return FS_FOpenFileWrite(name);
    case FS_MODE_APPEND: return FS_FOpenFileAppend(name);
    case FS_MODE_APPEND_SYNC: {
        File file = FS_FOpenFileAppend(name);
        // A failed open must not get this far, since handle 0 would raise a drop error there.
        if (file) FS_SetUnbuffered(file);
        return file;
    }
    }
    Com_Error(badModeError, "FSH_FOpenFile: bad mode %i", mode);
}

// For the engine such a name is a fault of its own and fatal; a module is only refused, and sees a failed open.
bool IsRefusedToModule(const char* name, fsOpenMode_t mode) {
    // Reading is not limited by extension. Other modes are checked before OpenByMode sees them, so
    // a guarded name is refused even when the mode is unknown.
    if (mode == FS_MODE_READ || !name) return false;
    const std::string extension{Path_GuardedExtension(name, false)};
    if (extension.empty()) return false;

    const char* operation = mode == FS_MODE_WRITE ? "FS_FOpenFileWrite" : "FS_FOpenFileAppend";
    Com_Printf("^3%s: Not allowed to manipulate '%s' due to %s extension\n", operation, name, extension.c_str());
    return true;
}

}  // namespace

File FSH_FOpenFile(const char* name, fsOpenMode_t mode) {
    return OpenByMode(name, mode, ERROR_FATAL);
}

int FS_VM_OpenFile(const char* name, fileHandle_t* handle, fsOpenMode_t mode, fsOwner_t owner) {
    // Without a place for the handle nothing is opened, and only reading has a length to tell.
    if (!handle) return name && mode == FS_MODE_READ ? FS_FileLength(name) : -1;
    if (IsRefusedToModule(name, mode)) {
        *handle = 0;
        return -1;
    }

    File file = OpenByMode(name, mode, ERROR_DROP);
    // A new record belongs to FS_OWNER_SYSTEM, and until this is changed the module could not
    // reach its own file.
    if (file) FS_FindHandle(file)->owner = owner;
    *handle = file.Release();
    // Releasing leaves the length as it was at opening, and the destructor then has no handle to
    // close.
    return file.Length();
}

int FS_VM_ReadFile(std::span<uint8_t> buffer, fileHandle_t handle, fsOwner_t owner) {
    return IsOwnedBy(handle, owner) ? FS_Read(buffer, handle) : 0;
}

void FS_VM_WriteFile(std::span<const uint8_t> bytes, fileHandle_t handle, fsOwner_t owner) {
    if (IsOwnedBy(handle, owner)) FS_Write(bytes, handle);
}

int FS_VM_SeekFile(fileHandle_t handle, int offset, fsSeekOrigin_t origin, fsOwner_t owner) {
    if (!IsOwnedBy(handle, owner)) return -1;
    // FS_Seek treats a bad origin as fatal, so a module's mistake is caught here first and only
    // drops.
    if (origin < FS_ORIGIN_CURRENT || origin > FS_ORIGIN_START) Com_Error(ERROR_DROP, "Bad origin in FS_Seek");
    return FS_Seek(handle, offset, origin);
}

void FS_VM_CloseFile(fileHandle_t handle, fsOwner_t owner) {
    if (IsOwnedBy(handle, owner)) FS_FCloseFile(handle);
}

void FS_VM_CloseLeakedFiles(fsOwner_t owner) {
    for (fileHandle_t handle = 1; handle < MAX_FILE_HANDLES; ++handle) {
        if (!IsOwnedBy(handle, owner)) continue;
        // Printed before closing, which empties the record and with it the name.
        Com_Printf("^3%s:%i:%s leaked filehandle\n", FS_OwnerTag(owner), handle, FS_FindHandle(handle)->name.c_str());
        FS_FCloseFile(handle);
    }
}
