// The lists of archives that servers and clients exchange: what may be read, what was used, and what is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t FS_MAX_PURE_PAKS = 1024;

// Why an archive counts as used.
enum pakReference_t : uint32_t {
    PAKREF_GENERAL = 1,
    PAKREF_UI = 2,
    PAKREF_CGAME = 4,
    PAKREF_ALL = PAKREF_GENERAL | PAKREF_UI | PAKREF_CGAME,
};

// Confines reading to the archives with these checksums; an empty text lifts that, and may restart the file system.
void FS_SetPureServerPaks(const char* checksums);

// Lifts the pure list for as long as it exists.
struct pureSuspension_t {
    pureSuspension_t();
    ~pureSuspension_t();
    pureSuspension_t(const pureSuspension_t&) = delete;
    pureSuspension_t& operator=(const pureSuspension_t&) = delete;
};

// The archives that the server uses. An overlong name is a drop error.
void FS_SetServerReferencedPaks(const char* checksums, const char* names);

// Whether the file is an archive with the checksum that the server gave for the archive of that name ("game/name",
// without ".pk3"). Another of its archives does not do: it would be mounted under a name that is not its own.
bool FS_IsReferencedPakFile(const std::string& osPath, std::string_view name);

// The archive's checksum; none when the file is no readable archive.
std::optional<int32_t> FS_PakFileChecksum(const std::string& osPath);

// The first member of the archive whose data cannot be read whole or does not match the CRC that the directory
// records for it; none when every member is whole. The checksum is made of those CRCs alone, so a download that
// matches it may still have been damaged on the way.
std::optional<std::string> FS_FindDamagedPakMember(const std::string& osPath);

// Which of those are not here, in fewer than `size` characters: "@remote@local" for each, or lines for the user.
std::string FS_ListMissingPaks(size_t size, bool downloadForm);

// Whether the name is "<game>/pak<n>" with n below `count`.
bool FS_IsStockPakName(std::string_view name, std::string_view game, int count);

// Whether a loaded archive has this pure checksum.
bool FS_IsLoadedPureChecksum(int32_t pureChecksum);

// What a server publishes: all its archives, and those that clients need. Each fits a big info string.
std::string FS_ListLoadedPakChecksums(bool* overflowed = nullptr);
std::string FS_ListLoadedPakNames();
std::string FS_ListReferencedPakChecksums();
std::string FS_ListReferencedPakNames();

// What a client answers, cut with a warning at `maxLength`.
std::string FS_PureChecksumList(size_t maxLength);

// Takes the referenced archives that fs_excludeReference names off all lists; tells whether there was one.
bool FS_ApplyExcludedPaks();

// Clears these pakReference_t bits in every archive; 0 clears them all.
void FS_ClearPakReferences(uint32_t bits);

// Marks the first archive that holds the file as opening it would, and returns its references; 0 without one.
uint32_t FS_ReferenceFileInPaks(const char* name);

struct pakLocation_t {
    int32_t pureChecksum = 0;
    std::string gamePath;  // "game/archive", without ".pk3"
};

// The first archive that holds the file, whatever the pure list says.
std::optional<pakLocation_t> FS_FindFileInPaks(const char* name);
