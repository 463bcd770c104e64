/*
 * Builds and searches an archive's table of members. FS_AddPakMember appends names to one shared
 * string, and FS_FinishPak then links the entries into hash chains, which FS_FindPakMember
 * follows; it must therefore run after the last member is added and before the first search.
 */
#include "filesystem/pak.h"

#include <algorithm>
#include <bit>

#include "base/bytes.h"
#include "base/hash.h"
#include "base/path.h"
#include "base/text.h"
#include "common/state.h"
#include "filesystem/paths.h"

namespace {

constexpr size_t MIN_BUCKETS = 2;
constexpr size_t MAX_BUCKETS = 4096;
constexpr int32_t NO_ENTRY = -1;

int32_t ChecksumOf(std::span<const int32_t> values) {
    return static_cast<int32_t>(Com_BlockChecksum(Bytes_OfArray(values)));
}

}  // namespace

// Hashed for the largest table; the search masks this down to each archive's own size, so 1234
// becomes bucket 2 of 8.
memberName_t::memberName_t(std::string_view name) : text{name}, hash{Path_Hash(name, MAX_BUCKETS)} {}

pakRef_t FS_NewPak(const std::string& osPath, const fileStatus_t& status) {
    std::string baseName = osPath.substr(osPath.find_last_of("/\\") + 1);
    FS_TrimExtension(baseName, ".pk3");
    return std::make_shared<fsPak_t>(fsPak_t{osPath, baseName, status});
}

void FS_AddPakMember(fsPak_t& pak, std::string_view name, uint32_t length, uint32_t dirPos) {
    if (Str_EqualNoCase(name, "autoexec.cfg") || Str_EqualNoCase(name, CONFIG_FILE)) return;

    const size_t start = pak.names.size();
    pak.entries.push_back({static_cast<uint32_t>(start), length, dirPos});
    pak.names.append(name).push_back('\0');
    for (char& c : std::span{pak.names}.subspan(start)) c = FS_FoldPathChar(c);
}

void FS_FinishPak(fsPak_t& pak) {
    // A power of two, as the mask in the search needs: 0 entries give 2 buckets, 5 give 8, and
    // 5000 give 4096.
    pak.buckets.assign(std::clamp(std::bit_ceil(pak.entries.size()), MIN_BUCKETS, MAX_BUCKETS), NO_ENTRY);
    pak.hashNext.reserve(pak.entries.size());
    for (const fsPakEntry_t& entry : pak.entries) {
        int32_t& first = pak.buckets[Path_Hash(pak.NameOf(entry), static_cast<uint32_t>(pak.buckets.size()))];
        // Each entry goes in front of its chain, so of two members with the same name the later is
        // found.
        pak.hashNext.push_back(first);
        first = static_cast<int32_t>(pak.hashNext.size() - 1);
    }
    pak.checksum = ChecksumOf(std::span{pak.checksums}.subspan(1));
}

void FS_SetPakFeed(fsPak_t& pak, int32_t checksumFeed) {
    // Only the feed is replaced, so this can be repeated for a new feed without reading the
    // archive again.
    pak.checksums.front() = checksumFeed;
    pak.pureChecksum = ChecksumOf(pak.checksums);
}

const fsPakEntry_t* FS_FindPakMember(const fsPak_t& pak, const memberName_t& name) {
    for (int32_t i = pak.buckets[name.hash & (pak.buckets.size() - 1)]; i != NO_ENTRY; i = pak.hashNext[i]) {
        if (FS_PathsEqual(pak.NameOf(pak.entries[i]), name.text)) return &pak.entries[i];
    }
    return nullptr;
}
