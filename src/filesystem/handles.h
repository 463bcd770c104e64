// The table of open files.
#pragma once

#include <string>

#include "filesystem/files.h"
#include "filesystem/pak.h"
#include "platform/files.h"

// A plain file or a pipe has a stream; a member of an archive has a reader.
struct fsHandleRecord_t {
    std::string name;
    fsOwner_t owner = FS_OWNER_SYSTEM;

    stream_t stream;
    bool sync = false;  // flushed after every write
    intptr_t processId = 0;

    zipReader_t reader;
    pakRef_t pak;
    fsPakEntry_t member = {};
    bool unique = false;  // the reader does not go back to the archive

    bool InUse() const { return stream || reader; }
};

// The lowest free handle, which stays free; without one it is a drop error.
fileHandle_t FS_HandleForFile();

// Gives the open file a handle.
File FS_AddHandle(fsHandleRecord_t record, int length);

// Null for a handle that is out of range or free.
fsHandleRecord_t* FS_FindHandle(fileHandle_t handle);

// "SY", "YA", "CG" or "UI".
const char* FS_OwnerTag(fsOwner_t owner);
