/*
 * Gathers file names by walking the search path in order: loose directories are listed through the
 * system, archives by scanning their tables of members. Both feed one nameList_t, which drops
 * repeated names and stops growing at MAX_LISTED_FILES. The flags, narrowed on a pure server,
 * decide which parts of the path take part. For modules the names are packed into a caller's
 * buffer, and "$modlist" leads to a separate search of the root directories for modifications.
 */
#include "filesystem/listing.h"

#include <algorithm>
#include <unordered_set>

#include "base/bytes.h"
#include "base/filter.h"
#include "base/path.h"
#include "filesystem/files.h"
#include "filesystem/paths.h"
#include "filesystem/state.h"

namespace {

// How many more separators than the directory's path a listed member may have.
constexpr int MAX_EXTRA_DEPTH = 2;

listFilter_t listFilter;

struct query_t {
    std::string_view path;  // without a separator at its end
    int depth;
    std::string_view extension;
    std::string_view filter;
};

// `names` keeps the order and spelling of the finds, while `known` holds them in lower case to
// detect repeats.
struct nameList_t {
    std::vector<std::string> names;
    std::unordered_set<std::string> known;
};

// The first spelling wins: after "Maps/A.bsp", a later "maps/a.bsp" is dropped, so the file found
// earlier in the search path is the one listed.
void FS_AddToFileList(nameList_t& list, std::string_view name) {
    if (list.names.size() < MAX_LISTED_FILES && list.known.insert(Str_Lowered(name)).second)
        list.names.emplace_back(name);
}

int DepthOf(std::string_view path) {
    return static_cast<int>(std::ranges::count_if(path, Path_IsSeparator));
}

// On a pure server even loose shader scripts could change what a player sees.
uint32_t PureFlags(std::string_view extension, uint32_t flags) {
    if (!FS_IsPure() || (flags & FS_LIST_IGNORE_PURE)) return flags;

    for (const char* shaderExtension : {".shader", ".shaderx", ".mtr"}) {
        if (Str_EqualNoCase(extension, shaderExtension)) flags &= ~FS_LIST_DIRS;
    }
    // Without this flag an archive is listed only through FS_LIST_PURE_PAKS, and then only if
    // FS_IsSearchable accepts it.
    return flags & ~FS_LIST_ALL_PAKS;
}

void ListDirectory(const fsSearchPath_t& node, const query_t& query, nameList_t& list) {
    const auto directory = FS_ComposeNamedPath(node.path, node.gamedir, query.path);
    if (!directory) return;
    // A filter replaces the extension and makes the listing go down into subdirectories.
    const auto names = query.filter.empty() ? Sys_ListDirectory(*directory, query.extension, false)
                                            : Sys_ListDirectoryRecursive(*directory, query.filter);
    for (const std::string& name : names) {
        if (!listFilter || listFilter(name)) FS_AddToFileList(list, name);
    }
}

void ListMember(std::string_view member, const query_t& query, nameList_t& list) {
    if (!query.filter.empty()) {
        if (Com_FilterPathMatch(query.filter, member)) FS_AddToFileList(list, member);
        return;
    }

    const size_t length = query.path.size();
    // For the path "maps", "maps/a.bsp" is inside and is listed as "a.bsp", but "mapsold/a.bsp" is
    // not, since its fifth character is no separator. The size test comes first to keep that index
    // in range.
    const bool isInside = length == 0 || (member.size() > length && member[length] == '/' &&
                                          FS_PathsEqual(member.substr(0, length), query.path));
    // With "maps", which has no separator, "maps/a/b.bsp" has two and passes, while
    // "maps/a/b/c.bsp" has three and is left out.
    if (!isInside || DepthOf(member) > query.depth + MAX_EXTRA_DEPTH) return;

    if (listFilter ? listFilter(member) : Com_ExtensionMatch(query.extension, member)) {
        FS_AddToFileList(list, member.substr(length == 0 ? 0 : length + 1));
    }
}

bool HoldsArchives(const std::string& directory) {
    return !Sys_ListDirectory(directory, ".pk3", false).empty() ||
           !Sys_ListDirectory(directory, ".pk3dir", true).empty();
}

bool IsMod(const std::string& name) {
    if (Path_IsInvalidDirName(name) || Str_EqualNoCase(name, fs.baseGame->text)) return false;
    // Archives under one root are enough, so a modification may be installed under the base path
    // or the home path alone.
    return std::ranges::any_of(
        FS_Roots(), [&name](const cvar_t* root) { return HoldsArchives(FS_ComposeOSPath(root->text, name, {})); });
}

std::string DescriptionOf(const std::string& mod) {
    char text[MAX_OS_PATH] = {};
    const File file = FS_SV_FOpenFileRead((mod + "\\description.txt").c_str());
    // The array starts zeroed and its last byte is never read into, so the text is terminated. A
    // file that did not open reads 0 bytes, and the name then serves as the description.
    FS_Read(Bytes_OfWritableArray(text).first(sizeof text - 1), file);
    return text[0] != '\0' ? text : mod;
}

// Takes the room of the text and its terminator off the buffer.
void Append(std::span<char>& buffer, std::string_view text) {
    // The caller must have checked that the text and its terminator fit, or the step below would
    // leave the buffer.
    Y_strncpyz(buffer, text);
    buffer = buffer.subspan(text.size() + 1);
}

}  // namespace

void FS_SetListFilter(listFilter_t filter) {
    listFilter = filter;
}

std::vector<std::string> FS_ListFilesFiltered(std::string_view path, std::string_view extension,
                                              std::string_view filter, uint32_t flags) {
    FS_RequireInitialized();
    if (FS_HasTraversal(path)) return {};

    flags = PureFlags(extension, flags);
    query_t query = {path, DepthOf(path), extension, filter};
    // ListMember expects a member's separator right behind the path's length, so the path must not
    // bring its own.
    if (!path.empty() && Path_IsSeparator(path.back())) query.path.remove_suffix(1);

    nameList_t list;
    for (const fsSearchPath_t& node : fs.searchPath) {
        if (!node.pak) {
            if ((flags & FS_LIST_DIRS) && FS_IsSearchable(node)) ListDirectory(node, query, list);
        } else if ((flags & FS_LIST_ALL_PAKS) || ((flags & FS_LIST_PURE_PAKS) && FS_IsSearchable(node))) {
            for (const fsPakEntry_t& entry : node.pak->entries) ListMember(node.pak->NameOf(entry), query, list);
        }
    }
    // A field of a local is not moved by a plain return, so the move spares copying the list.
    return std::move(list.names);
}

std::vector<std::string> FS_ListPathFiles(std::string_view path, std::string_view extension) {
    return FS_ListFilesFiltered(path, extension, {}, FS_LIST_ANY);
}

std::vector<std::string> FS_ListSortedFiles(const char* path, const char* extension, bool stripExtension,
                                            uint32_t flags) {
    std::vector<std::string> names = FS_ListFilesFiltered(path, extension, {}, flags);
    FS_SortFileNames(names);
    for (std::string& name : names) {
        std::ranges::replace(name, '\\', '/');
        // Repeats were dropped before this, so "a.tga" and "a.jpg" both stay and become two names
        // "a".
        if (stripExtension) name.resize(Path_RemoveExtension(name).size());
    }
    return names;
}

int FS_FileListToBuffer(const char* path, const char* extension, std::span<char> buffer) {
    if (buffer.empty()) return 0;
    buffer[0] = '\0';
    if (Str_EqualNoCase(path, "$modlist")) return FS_ListMods(buffer);

    int count = 0;
    for (const std::string& name : FS_ListPathFiles(path, extension)) {
        // The first name that does not fit ends the list, even if a shorter one follows. In 10
        // bytes a name of 7 characters fits and one of 8 does not.
        if (name.size() + 2 >= buffer.size()) break;
        Append(buffer, name);
        ++count;
    }
    return count;
}

int FS_ListMods(std::span<char> buffer) {
    nameList_t directories;
    for (const cvar_t* root : {fs.basePath, fs.homePath, fs.steamPath}) {
        if (*root->text == '\0') continue;
        for (const std::string& name : Sys_ListDirectory(root->text, {}, true)) FS_AddToFileList(directories, name);
    }

    int count = 0;
    for (const std::string& name : directories.names) {
        if (!IsMod(name)) continue;

        const std::string description = DescriptionOf(name);
        // Name and description go in together or not at all, so a reader of the buffer can rely on
        // pairs.
        if (name.size() + description.size() + 4 >= buffer.size()) break;
        Append(buffer, name);
        Append(buffer, description);
        ++count;
    }
    return count;
}
