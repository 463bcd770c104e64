/*
 * Holds the lists that a server sends, decides by them which archives may be searched, and builds
 * the lists that go the other way. The allowed checksums steer both FS_IsSearchable, which file
 * lookups ask, and FS_ReorderPurePaks, which moves those archives to the front of the search path.
 * The archives that the server refers to are kept apart and serve to find missing downloads.
 * Reference bits are set on the archives as files are opened from them, and the outgoing lists are
 * made from these bits, so clearing the bits changes what is reported.
 */
#include "filesystem/pure.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/info.h"
#include "base/path.h"
#include "base/print.h"
#include "filesystem/files.h"
#include "filesystem/pak.h"
#include "filesystem/pak_cache.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "filesystem/state.h"

namespace {

constexpr size_t MAX_REFERENCED_NAME = 246;
constexpr int BASE_GAME_PAKS = 9;
constexpr int MISSION_PAKS = 4;

// Files that a client does not need in order to play.
constexpr const char* UNREFERENCED_EXTENSIONS[] = {"config", "shader", "shaderx", "mtr", "arena",
                                                   "menu",   "bot",    "cfg",     "txt"};

struct serverPak_t {
    int32_t checksum;
    std::string name;
};

struct pureState_t {
    // Empty means that no server confines the search. The order is the server's and becomes the
    // search order in FS_ReorderPurePaks.
    std::vector<int32_t> allowed;
    // A count rather than a flag, so that suspensions can nest.
    int suspensions = 0;
    // Tells that the search path no longer has its own order, which only a restart brings back.
    bool reordered = false;
    std::vector<serverPak_t> serverPaks;
} pure;

// The tokenizer's arguments are the caller's too, but peers split these lists by its rules.
std::vector<std::string> Words(const char* text) {
    Cmd_TokenizeString(text);
    std::vector<std::string> words;
    // Copies the words, since the next call replaces the tokenizer's arguments. Words after the
    // first 1024 are dropped.
    for (int i = 0; i < Cmd_Argc() && words.size() < FS_MAX_PURE_PAKS; ++i) words.emplace_back(Cmd_Argv(i));
    return words;
}

bool CountsAsReference(const char* member) {
    const std::string_view name = member;
    const auto isExtension = [member](const char* extension) {
        return Str_EqualNoCase(Path_Extension(member), extension);
    };
    return std::ranges::none_of(UNREFERENCED_EXTENSIONS, isExtension) && name != "vm/yagame.yvm" &&
           name.find("levelshots") == std::string_view::npos;
}

// An archive from outside the base game is listed even when nothing was read from it.
bool IsNeededByClients(const fsPak_t& pak) {
    return pak.referenced != 0 || !Str_EqualNoCase(pak.gameName, fs.baseGame->text);
}

// Joins a word for each archive that is not excluded and for which `wordOf` has one, as far as they fit.
template <class WordOf>
std::string ListPaks(WordOf wordOf, bool* overflowed = nullptr) {
    std::string list;
    bool fits = true;
    for (const pakRef_t& pak : FS_Paks()) {
        const std::string word = pak->excluded ? "" : wordOf(*pak);
        if (word.empty()) continue;

        // Words made with "%i " bring their own blank and need no separator. "12 " and "7 " give
        // "12 7 ", while "12" and "7" give "12 7".
        const char* separator = list.empty() || list.ends_with(' ') ? "" : " ";
        fits = list.size() + std::string_view{separator}.size() + word.size() < BIG_INFO_STRING_SIZE;
        // Stops at the first word that does not fit, even if a later one would, so the list is an
        // unbroken beginning of the full one.
        if (!fits) break;
        list.append(separator).append(word);
    }
    if (overflowed) *overflowed = !fits;
    return list;
}

// '@' separates the names of the download list, so one inside a name would let the server choose the local file.
bool IsSafeDownloadName(std::string_view name) {
    return !FS_HasTraversal(name) && name.find('@') == std::string_view::npos;
}

std::string MissingPakEntry(const serverPak_t& pak, bool downloadForm) {
    const std::string file = pak.name + ".pk3";
    const bool nameIsTaken = FS_SV_FileExists(file.c_str());
    if (!downloadForm) return file + (nameIsTaken ? " (local file exists with wrong checksum)\n" : "\n");

    // A taken name gets the wanted checksum added, so that the file already there is kept. For
    // "mod/pak9" and checksum 0x1a2b the entry is "@mod/pak9.pk3@mod/pak9.00001a2b.pk3".
    const std::string local = nameIsTaken ? Str_Format("%s.%08x.pk3", pak.name.c_str(), pak.checksum) : file;
    return Str_Format("@%s@%s", file.c_str(), local.c_str());
}

fsPak_t* FindPakWith(const char* name) {
    FS_RequireInitialized();
    if (!name) Com_Error(ERROR_FATAL, "FS_FOpenFileRead: NULL 'filename' parameter passed");
    if (FS_HasTraversal(name)) return nullptr;

    const memberName_t member{Str_SkipChars(name, "/\\")};
    for (const fsSearchPath_t& node : fs.searchPath) {
        // The first archive in search order wins. The pure list is not asked, but excluded
        // archives are passed over.
        if (node.pak && !node.pak->excluded && FS_FindPakMember(*node.pak, member)) return node.pak.get();
    }
    return nullptr;
}

template <class Predicate>
bool AnyPak(Predicate matches) {
    return std::ranges::any_of(fs.searchPath,
                               [&](const fsSearchPath_t& node) { return node.pak && matches(*node.pak); });
}

}  // namespace

pureSuspension_t::pureSuspension_t() {
    ++pure.suspensions;
}

pureSuspension_t::~pureSuspension_t() {
    --pure.suspensions;
}

void FS_ResetPureLists() {
    // Keeps the count of live suspensions. Were it set to 0, their destructors would take it below
    // zero, and FS_IsPure would stay false under any list.
    pure = {.suspensions = pure.suspensions};
}

bool FS_IsPure() {
    return !pure.allowed.empty() && pure.suspensions == 0;
}

bool FS_IsSearchable(const fsSearchPath_t& node) {
    // A directory of this kind has no checksum to compare, so any list shuts it out. The test is
    // on the list itself, so a suspension does not bring it back.
    if (node.kind == SEARCH_PK3DIR) return pure.allowed.empty();
    return !node.pak || !FS_IsPure() || std::ranges::find(pure.allowed, node.pak->checksum) != pure.allowed.end();
}

void FS_SetPureServerPaks(const char* checksums) {
    pure.allowed.clear();
    for (const std::string& word : Words(checksums)) pure.allowed.push_back(Str_ToInt(word));

    if (!pure.allowed.empty()) {
        Com_DevPrintf("Connected to a pure server.\n");
    } else if (pure.reordered) {
        Com_DevPrintf("FS search reorder is required\n");
        // Moved archives cannot be put back in place, so the search path is built anew. This
        // happens only when an earlier list had moved some.
        FS_Startup(fs.checksumFeed);
    }
}

void FS_ReorderPurePaks(bool again) {
    if (pure.reordered && !again) return;

    pure.reordered = false;
    auto place = fs.searchPath.begin();
    for (const int32_t checksum : pure.allowed) {
        // Searches from `place` on, so archives already put in front are not moved again when a
        // checksum is repeated.
        const auto found = std::find_if(place, fs.searchPath.end(), [checksum](const fsSearchPath_t& node) {
            return node.pak && node.pak->checksum == checksum;
        });
        if (found == fs.searchPath.end()) continue;

        // Moves one node forward and keeps the order of those it passes. With A B C D and a list
        // of D, B the path becomes D A B C, then D B A C.
        std::rotate(place++, found, found + 1);
        pure.reordered = true;
    }
}

void FS_SetServerReferencedPaks(const char* checksums, const char* names) {
    const std::vector<std::string> checksumWords = Words(checksums);
    const std::vector<std::string> nameWords = Words(names);

    pure.serverPaks.clear();
    // Checksums and names belong together by position; what one list has beyond the other is
    // ignored.
    for (size_t i = 0; i < std::min(checksumWords.size(), nameWords.size()); ++i) {
        if (nameWords[i].size() > MAX_REFERENCED_NAME) {
            Com_Error(ERROR_DROP, "Referenced pak name is too long: %s", nameWords[i].c_str());
        }
        pure.serverPaks.push_back({Str_ToInt(checksumWords[i]), nameWords[i]});
    }
}

std::optional<int32_t> FS_PakFileChecksum(const std::string& osPath) {
    const pakRef_t pak = FS_LoadPak(osPath, fs.checksumFeed);
    if (!pak) return std::nullopt;

    // Windows can neither rename nor remove a file that is open, and the caller is about to do one or the other.
    FS_TakeIdleReader(*pak);
    return pak->checksum;
}

std::optional<std::string> FS_FindDamagedPakMember(const std::string& osPath) {
    const zipReader_t zip = FS_OpenZip(osPath);
    // An archive that cannot be opened counts as damaged, and this text takes the place of a
    // member's name.
    if (!zip) return "its directory";
    return FS_FindDamagedZipMember(zip);
}

bool FS_IsReferencedPakFile(const std::string& osPath, std::string_view name) {
    const auto checksum = FS_PakFileChecksum(osPath);
    return std::ranges::any_of(pure.serverPaks, [&](const serverPak_t& pak) {
        // Without a readable archive the checksum is empty and equals none, so the answer is
        // false.
        return pak.checksum == checksum && FS_PathsEqual(pak.name, name);
    });
}

bool FS_IsStockPakName(std::string_view name, std::string_view game, int count) {
    // With a count of 4 the numbers 0 to 3 match. Counts above 9 are treated as 9.
    for (int i = 0; i < std::min(count, BASE_GAME_PAKS); ++i) {
        if (FS_PathsEqual(name, std::string{game} + "/pak" + std::to_string(i))) return true;
    }
    return false;
}

std::string FS_ListMissingPaks(size_t size, bool downloadForm) {
    std::string list;
    for (const serverPak_t& wanted : pure.serverPaks) {
        if (FS_IsStockPakName(wanted.name, BASE_GAME, BASE_GAME_PAKS)) continue;
        if (FS_IsStockPakName(wanted.name, "missionpack", MISSION_PAKS)) continue;
        if (!IsSafeDownloadName(wanted.name)) {
            Com_Printf("WARNING: Invalid download name %s\n", wanted.name.c_str());
            continue;
        }
        // Goes by checksum alone, so an archive that is present under another name is not missing.
        if (AnyPak([&](const fsPak_t& pak) { return pak.checksum == wanted.checksum; })) continue;

        const std::string entry = MissingPakEntry(wanted, downloadForm);
        // Adds whole entries only. For a size of 100 and a list of 60 characters, an entry of 38
        // is added, while one of 39 ends the list.
        if (list.size() + entry.size() + 1 >= size) break;
        list += entry;
    }
    return list;
}

bool FS_IsLoadedPureChecksum(int32_t pureChecksum) {
    // Without any loaded archive, every checksum is accepted.
    return AnyPak([=](const fsPak_t& pak) { return pak.pureChecksum == pureChecksum; }) || FS_Paks().empty();
}

std::string FS_ListLoadedPakChecksums(bool* overflowed) {
    return ListPaks([](const fsPak_t& pak) { return std::to_string(pak.checksum); }, overflowed);
}

std::string FS_ListLoadedPakNames() {
    return ListPaks([](const fsPak_t& pak) { return pak.baseName; });
}

std::string FS_ListReferencedPakChecksums() {
    return ListPaks([](const fsPak_t& pak) { return IsNeededByClients(pak) ? Str_Format("%i ", pak.checksum) : ""; });
}

std::string FS_ListReferencedPakNames() {
    return ListPaks([](const fsPak_t& pak) { return IsNeededByClients(pak) ? pak.GamePath() : ""; });
}

std::string FS_PureChecksumList(size_t maxLength) {
    const std::vector<pakRef_t> paks = FS_Paks();
    std::string list;
    // The order of the modules is part of the format: cgame, then ui, then "@". A module that came
    // from no archive leaves no word.
    for (const uint32_t module : {PAKREF_CGAME, PAKREF_UI}) {
        const auto found =
            std::ranges::find_if(paks, [module](const pakRef_t& pak) { return pak->referenced & module; });
        if (found != paks.end()) list += Str_Format("%i ", (*found)->pureChecksum);
    }
    list += "@ ";

    int32_t combined = fs.checksumFeed;
    int32_t count = 0;
    for (const pakRef_t& pak : paks) {
        if (!(pak->referenced & PAKREF_GENERAL)) continue;
        list += Str_Format("%i ", pak->pureChecksum);
        combined ^= pak->pureChecksum;
        ++count;
    }
    // Ties the list to the feed, the checksums and their number. With feed 10 and the pure
    // checksums 5 and 3, 10^5 is 15, 15^3 is 12, and 12^2 is 14, so the list ends in "5 3 14 ".
    list += Str_Format("%i ", combined ^ count);

    if (list.size() > maxLength) {
        Com_Printf("^3WARNING: pure checksum list is too long (%zu), you might be not able to play on remote server!\n",
                   list.size());
        list.resize(maxLength);
    }
    return list;
}

bool FS_ApplyExcludedPaks() {
    const std::vector<std::string> names = Words(fs.excludeReference->text);
    bool excludedAny = false;
    for (const pakRef_t& pak : FS_Paks()) {
        const auto namesIt = [&pak](const std::string& name) { return Str_EqualNoCase(name, pak->GamePath()); };
        // Names take effect only on archives that have been referenced, so this has to run after
        // the references were marked and before they are cleared.
        if (pak->referenced == 0 || std::ranges::none_of(names, namesIt)) continue;
        pak->excluded = excludedAny = true;
    }
    return excludedAny;
}

void FS_ClearPakReferences(uint32_t bits) {
    // Clearing bit 4 turns 7 into 3. Zero has a case of its own, because its complement would keep
    // all bits.
    for (const pakRef_t& pak : FS_Paks()) pak->referenced &= bits == 0 ? 0 : ~bits;
}

void FS_MarkReferenced(fsPak_t& pak, const char* member) {
    // The tests add up: "vm/cgame.yvm" also passes the general one and sets 1 and 4, together 5.
    if (CountsAsReference(member)) pak.referenced |= PAKREF_GENERAL;
    if (Str_Equal(member, "vm/cgame.yvm")) pak.referenced |= PAKREF_CGAME;
    if (Str_Equal(member, "vm/ui.yvm")) pak.referenced |= PAKREF_UI;
}

uint32_t FS_ReferenceFileInPaks(const char* name) {
    fsPak_t* pak = FindPakWith(name);
    if (!pak) return 0;
    // Lowered because the module names are compared in lower case.
    FS_MarkReferenced(*pak, Str_Lowered(name).c_str());
    return pak->referenced;
}

std::optional<pakLocation_t> FS_FindFileInPaks(const char* name) {
    // Leaves the references as they are, unlike FS_ReferenceFileInPaks.
    const fsPak_t* pak = FindPakWith(name);
    if (!pak) return std::nullopt;
    return pakLocation_t{pak->pureChecksum, pak->GamePath()};
}
