// A pk3 archive: its table of members, its checksums, and readers for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// Also the entry of the cache file.
struct fsPakEntry_t {
    uint32_t nameOffset;
    uint32_t length;
    uint32_t dirPos;  // in the central directory
};
static_assert(sizeof(fsPakEntry_t) == 12);

struct fsPak_t {
    std::string osPath;
    std::string baseName;  // without directory and ".pk3"
    fileStatus_t status;

    std::string names;  // lower case, with '/', each terminated
    std::vector<fsPakEntry_t> entries;
    std::vector<int32_t> buckets;   // the first entry of each, or -1
    std::vector<int32_t> hashNext;  // for each entry

    std::vector<int32_t> checksums = {0};  // the checksum feed, then the CRC of each member that is not empty
    int32_t checksum = 0;                  // without the feed
    int32_t pureChecksum = 0;              // with it

    // Its part in the current search path.
    std::string gameName;
    int number = 0;
    uint32_t referenced = 0;
    bool excluded = false;
    bool used = false;

    const char* NameOf(const fsPakEntry_t& entry) const { return &names[entry.nameOffset]; }
    std::string GamePath() const { return gameName + '/' + baseName; }
};

// The cache, the search path and each open handle share an archive; it goes with the last of them.
using pakRef_t = std::shared_ptr<fsPak_t>;

// Building one: start it, add its members and CRCs, then finish it. The user's own scripts are never members.
pakRef_t FS_NewPak(const std::string& osPath, const fileStatus_t& status);
void FS_AddPakMember(fsPak_t& pak, std::string_view name, uint32_t length, uint32_t dirPos);
void FS_FinishPak(fsPak_t& pak);

void FS_SetPakFeed(fsPak_t& pak, int32_t checksumFeed);

// A name with its hash, which serves for every archive.
struct memberName_t {
    explicit memberName_t(std::string_view name);

    std::string_view text;
    uint32_t hash;
};

const fsPakEntry_t* FS_FindPakMember(const fsPak_t& pak, const memberName_t& name);

struct openZip_t;

struct zipCloser_t {
    void operator()(openZip_t* zip) const;
};

// An open zip file, with at most one member open in it.
using zipReader_t = std::unique_ptr<openZip_t, zipCloser_t>;

// Null when it is no zip file.
zipReader_t FS_OpenZip(const std::string& osPath);

// Adds the members that are stored or deflated; false when there is none.
bool FS_ReadZipDirectory(const zipReader_t& zip, fsPak_t& pak);

// Opens a member at its start, in place of any other.
bool FS_OpenZipMember(const zipReader_t& zip, const fsPakEntry_t& entry);
void FS_CloseZipMember(const zipReader_t& zip);

// Returns the number of bytes, which is short only at the end or at damage.
int FS_ReadZipMember(const zipReader_t& zip, std::span<uint8_t> buffer);
int FS_TellZipMember(const zipReader_t& zip);

// Reads every member that FS_ReadZipDirectory adds, and returns the name of the first whose data is short or does not
// match its CRC; none when all are whole.
std::optional<std::string> FS_FindDamagedZipMember(const zipReader_t& zip);
