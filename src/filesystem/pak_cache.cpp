/*
 * Keeps parsed archives in a map by path, so that a start-up can skip reading the zip directory of
 * an archive whose size and times have not changed. A start-up runs between FS_BeginPakCacheUse,
 * which unmarks the archives and may fill the map from the cache file, and FS_EndPakCacheUse,
 * which drops those that FS_LoadPak did not mark in between. The list of idle readers holds plain
 * pointers to archives that the map owns, so a reader has to leave the list before its archive
 * leaves the map. The change counts and the two flags beside them decide whether the cache file is
 * written again.
 */
#include "filesystem/pak_cache.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <utility>

#include "base/byte_reader.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "filesystem/files.h"
#include "filesystem/streams.h"

namespace {

constexpr uint32_t CACHE_MAGIC = 0x375c0000;
constexpr int32_t FIELD_UNIT = 4;
constexpr int32_t MAX_PATH_FIELD = 784;
constexpr int CHANGES_WORTH_NO_WRITE = 7;

// Followed by the path, the names, the entries, the CRCs and the padding.
struct [[gnu::packed]] cacheRecord_t {
    // The path and names lengths include the terminator and the padding up to a multiple of
    // FIELD_UNIT. The layout is written to disk as it stands, so any change to it needs a new
    // CACHE_MAGIC.
    int32_t pathLength;
    int32_t namesLength;
    int32_t fileCount;
    int32_t checksumCount;  // with the feed, which is not stored
    int32_t paddingLength;
    int64_t created;
    int64_t modified;
    uint32_t size;
};
static_assert(sizeof(cacheRecord_t) == 40);

struct idleReader_t {
    // Does not own the archive. FS_PakLruPush accepts none but archives in the map, which keeps
    // the pointer good until the map lets go of it.
    const fsPak_t* pak;
    zipReader_t reader;
};

// How far the cache file is from the truth.
struct changes_t {
    int fresh = 0;
    int skipped = 0;
    int released = 0;
};

struct pakCache_t {
    std::unordered_map<std::string, pakRef_t> paks;
    std::list<idleReader_t> idle;  // the most recently parked first
    changes_t changes;
    bool fileRead = false;
    bool fileWritten = false;
} cache;

// Closes the parked reader before the map entry goes, since that reader points to the archive. The
// caller's own reference keeps the archive, and so its path, alive during the erase.
void Drop(const pakRef_t& pak) {
    FS_TakeIdleReader(*pak);
    cache.paks.erase(std::string{pak->osPath});
}

pakRef_t LoadFromZip(const std::string& osPath, const fileStatus_t& status) {
    zipReader_t zip = FS_OpenZip(osPath);
    pakRef_t pak = FS_NewPak(osPath, status);
    if (!zip || !FS_ReadZipDirectory(zip, *pak)) return nullptr;

    FS_FinishPak(*pak);
    // The map has to hold the archive before the push, because FS_PakLruPush discards a reader
    // whose archive it cannot find there.
    cache.paks[osPath] = pak;
    FS_PakLruPush(*pak, std::move(zip));
    ++cache.changes.fresh;
    return pak;
}

// One test covers the alignment of three lengths: their OR has a low bit set when any of them
// does. Lengths 8, 12 and 0 give 12, which passes; 8, 6 and 0 give 14, which leaves 2 and fails.
// Names need at least a terminator per member, hence no more members than bytes.
bool IsSound(const cacheRecord_t& record) {
    return record.pathLength > 0 && record.pathLength <= MAX_PATH_FIELD && record.checksumCount >= 1 &&
           record.namesLength >= record.fileCount &&
           (record.pathLength | record.namesLength | record.paddingLength) % FIELD_UNIT == 0;
}

// False at the end of the file, and at anything that is wrong.
bool FS_ReadPakCacheRecord(ByteReader& file) {
    const auto record = file.Read<cacheRecord_t>();
    if (!IsSound(record)) return false;

    const std::string_view path = Bytes_AsText(file.ReadBytes(record.pathLength));
    const std::string_view names = Bytes_AsText(file.ReadBytes(record.namesLength));
    const auto entries = file.ReadArray<fsPakEntry_t>(record.fileCount);
    const auto crcs = file.ReadArray<int32_t>(record.checksumCount - 1);
    file.Skip(record.paddingLength);
    if (file.Failed() || !path.ends_with('\0') || (!names.empty() && !names.ends_with('\0'))) return false;

    const std::string osPath{Str_FromField(path)};
    const fileStatus_t status = {record.size, record.modified, record.created};
    // A file that has gone compares unequal as well. The record has been read to its end by now,
    // so returning true lets the next one follow.
    if (Sys_StatFile(osPath) != status) {
        ++cache.changes.skipped;
        return true;
    }

    const pakRef_t pak = FS_NewPak(osPath, status);
    pak->names.reserve(names.size());
    pak->entries.reserve(entries.size());
    for (const fsPakEntry_t entry : entries) {
        // The block ends in a terminator, so a name that starts inside it also ends inside it. The
        // second test stops a record whose entries share offsets from growing the names far beyond
        // the block.
        if (entry.nameOffset >= names.size() || pak->names.size() > names.size()) return false;
        FS_AddPakMember(*pak, &names[entry.nameOffset], entry.length, entry.dirPos);
    }
    pak->checksums.insert(pak->checksums.end(), crcs.begin(), crcs.end());
    FS_FinishPak(*pak);
    // A path that is already in the map keeps the archive it has.
    cache.paks.emplace(osPath, pak);
    return true;
}

void ReadCacheFile(const std::string& osPath) {
    const std::vector<uint8_t> bytes = FS_ReadOSFile(osPath).value_or(std::vector<uint8_t>{});
    ByteReader file{bytes};
    // Returns with fileRead still false, which IsWriteDue takes as the reason to write a new file.
    if (file.Read<uint32_t>() != CACHE_MAGIC) return;

    const size_t knownBefore = cache.paks.size();
    bool more = true;
    while (more && file.Remaining() > 0) more = FS_ReadPakCacheRecord(file);

    // Only a write makes the file up to date: a clean read that found a few archives changed must still be followed
    // by one, or those archives would be read from their zip files at every start.
    cache.fileRead = true;
    Com_Printf("...found %zu cached paks\n", cache.paks.size() - knownBefore);
}

// Fills up with zeros, so a terminated field still ends in one: 9 bytes become 12. An empty field
// stays empty, which the reader accepts for names.
std::string Padded(std::string field) {
    field.resize(Math_RoundUp(field.size(), FIELD_UNIT));
    return field;
}

void WriteCacheFile(const std::string& osPath, std::span<const pakRef_t> paks) {
    std::vector<uint8_t> file;
    Bytes_AppendRecord(file, CACHE_MAGIC);
    for (const pakRef_t& pak : paks) {
        const std::string path = Padded(pak->osPath + '\0');
        const std::string names = Padded(pak->names);
        Bytes_AppendRecord(file, cacheRecord_t{
                                     .pathLength = static_cast<int32_t>(path.size()),
                                     .namesLength = static_cast<int32_t>(names.size()),
                                     .fileCount = static_cast<int32_t>(pak->entries.size()),
                                     .checksumCount = static_cast<int32_t>(pak->checksums.size()),
                                     .created = pak->status.created,
                                     .modified = pak->status.modified,
                                     .size = pak->status.size,
                                 });
        Bytes_Append(file, Bytes_OfText(path));
        Bytes_Append(file, Bytes_OfText(names));
        Bytes_Append(file, Bytes_OfArray(pak->entries));
        // Leaves out the feed in front, which belongs to one start-up. The count in the record
        // still includes it, so the reader fetches one CRC less than the count.
        Bytes_Append(file, Bytes_OfArray(std::span{pak->checksums}.subspan(1)));
    }

    if (const fileSave_t save = FS_WriteOSFile(osPath, file); save.result != SAVE_DONE) {
        FS_ReportSave(Sys_DisplayPath(osPath), save);
        return;
    }
    // Reached after a successful write alone. After a failed one the counts stay and add to those
    // of the next start-up.
    cache.changes = {};
    cache.fileWritten = true;
}

bool IsWriteDue() {
    const auto [fresh, skipped, released] = cache.changes;
    if (!cache.fileRead) {
        Com_DevPrintf("synced FS cache on startup\n");
        return true;
    }
    // Up to seven changes are written just once in a run. With 3 fresh, 2 skipped and 2 released
    // the sum is 7, and a write follows unless one was made before; an eighth change forces it.
    if (fresh + skipped + released <= CHANGES_WORTH_NO_WRITE) return !cache.fileWritten;

    Com_DevPrintf("synced FS cache on readed=%i, released=%i, skipped=%i\n", fresh, released, skipped);
    return true;
}

}  // namespace

void FS_ResetPakCache() {
    cache = {};
}

pakRef_t FS_LoadPak(const std::string& osPath, int32_t checksumFeed) {
    const auto status = Sys_StatFile(osPath);
    const auto known = cache.paks.find(osPath);
    pakRef_t pak = known != cache.paks.end() ? known->second : nullptr;

    // A missing file has no status and differs from any, so its archive is dropped too, and null
    // is returned below.
    if (pak && pak->status != status) Drop(std::exchange(pak, nullptr));
    if (!pak && status) pak = LoadFromZip(osPath, *status);
    if (!pak) return nullptr;

    FS_SetPakFeed(*pak, checksumFeed);
    pak->used = true;
    return pak;
}

zipReader_t FS_TakeIdleReader(const fsPak_t& pak) {
    const auto idle = std::ranges::find(cache.idle, &pak, &idleReader_t::pak);
    if (idle == cache.idle.end()) return nullptr;

    zipReader_t reader = std::move(idle->reader);
    cache.idle.erase(idle);
    return reader;
}

void FS_PakLruPush(const fsPak_t& pak, zipReader_t reader) {
    const auto known = cache.paks.find(pak.osPath);
    // An archive that was replaced or dropped while its reader was in use is no longer the one in
    // the map. Its reader is closed on return instead of being parked.
    if (known == cache.paks.end() || known->second.get() != &pak) return;

    FS_TakeIdleReader(pak);
    // The archive's own older reader is out by now, so it is not counted. At 384 the reader parked
    // longest ago is closed.
    if (cache.idle.size() == MAX_IDLE_READERS) cache.idle.pop_back();
    cache.idle.push_front({&pak, std::move(reader)});
}

void FS_BeginPakCacheUse(const std::string& cacheFile) {
    for (const auto& [path, pak] : cache.paks) pak->used = false;
    if (!cache.fileRead) ReadCacheFile(cacheFile);
}

void FS_EndPakCacheUse(const std::string& cacheFile, std::span<const pakRef_t> searchOrder) {
    // Has to come before the archives are erased, because the test reads through the plain
    // pointers.
    std::erase_if(cache.idle, [](const idleReader_t& idle) { return !idle.pak->used; });
    cache.changes.released +=
        static_cast<int>(std::erase_if(cache.paks, [](const auto& known) { return !known.second->used; }));

    if (IsWriteDue()) WriteCacheFile(cacheFile, searchOrder);
    // Set even when no file was found, so that later start-ups rely on memory and do not read the
    // file again.
    cache.fileRead = true;
}
