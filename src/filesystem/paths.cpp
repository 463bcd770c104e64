/*
 * Builds operating-system paths from a base, a game directory and a name, and judges, compares and
 * sorts names. FS_ComposeNamedPath measures the same relative part that FS_ComposeOSPath would
 * cut, and refuses a path that is too long. Equality and order share one folding of characters, so
 * names that differ in case or in the kind of separator are the same name to both.
 */
#include "filesystem/paths.h"

#include <algorithm>

#include "base/path.h"
#include "filesystem/state.h"
#include "platform/files.h"

namespace {

constexpr size_t MAX_RELATIVE_PART = 2 * MAX_OS_PATH;
constexpr size_t MAX_WHOLE_PATH = 3 * MAX_OS_PATH;

int SortWeight(char c) {
    c = FS_FoldPathChar(c);
    // -129 lies below any signed char, so "a/b" sorts before "a b". Upper case puts '_' (95) after
    // the letters (65 to 90).
    return c == '/' ? INT8_MIN - 1 : static_cast<signed char>(Char_ToUpper(c));
}

std::string RelativePart(std::string_view game, std::string_view name) {
    std::string relative = std::string{"\\"}.append(game.empty() ? fs.gameDir : game);
    if (!name.empty()) relative.append(1, '\\').append(name);
    return relative;
}

}  // namespace

std::string FS_ComposeOSPath(std::string_view base, std::string_view game, std::string_view name) {
    std::string relative = RelativePart(game, name);
    std::ranges::replace(relative, '/', '\\');
    return std::string{base}.append(relative, 0, MAX_RELATIVE_PART).substr(0, MAX_WHOLE_PATH);
}

std::optional<std::string> FS_ComposeNamedPath(std::string_view base, std::string_view game, std::string_view name) {
    // Measured before the slashes are turned, which changes no length.
    const size_t relative = RelativePart(game, name).size();
    if (relative > MAX_RELATIVE_PART || base.size() + relative > MAX_WHOLE_PATH) return std::nullopt;
    return FS_ComposeOSPath(base, game, name);
}

bool FS_HasTraversal(std::string_view name) {
    if (name.find("::") != std::string_view::npos) return true;

    // Windows drops the dots and blanks that end a name, so "... " leads up as well.
    for (size_t dots = name.find(".."); dots != std::string_view::npos; dots = name.find("..", dots + 1)) {
        // Starts at the dots themselves, so "a..b" stops at 'b' and passes, while "../b" stops at
        // the separator and is refused.
        const size_t next = name.find_first_not_of(". ", dots);
        if (next == std::string_view::npos || Path_IsSeparator(name[next])) return true;
    }
    return false;
}

bool FS_ExtensionAllowed(std::string_view name, bool allowPk3) {
    return Path_GuardedExtension(name, allowPk3).empty();
}

void FS_CreatePath(std::string_view osPath) {
    // Starts at 1 to pass over a leading separator. Parents come first: "/a/b/c" makes "/a", then
    // "/a/b", and leaves "c" alone.
    for (size_t i = 1; i < osPath.size(); ++i) {
        if (Path_IsSeparator(osPath[i])) Sys_MakeDirectory(std::string{osPath.substr(0, i)});
    }
}

bool FS_PathsEqual(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, FS_FoldPathChar, FS_FoldPathChar);
}

int FS_PathSortCompare(std::string_view a, std::string_view b) {
    // Equality is settled first, because the comparison below is false for equal names as well as
    // for greater ones.
    if (FS_PathsEqual(a, b)) return 0;
    return std::ranges::lexicographical_compare(a, b, {}, SortWeight, SortWeight) ? -1 : 1;
}

void FS_SortFileNames(std::span<std::string> names) {
    std::ranges::stable_sort(names,
                             [](std::string_view a, std::string_view b) { return FS_PathSortCompare(a, b) < 0; });
}

bool FS_TrimExtension(std::string& name, std::string_view extension) {
    if (!Str_EndsWithNoCase(name, extension)) return false;
    name.resize(name.size() - extension.size());
    return true;
}
