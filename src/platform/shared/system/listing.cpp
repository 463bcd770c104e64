#include <algorithm>

#include "base/filter.h"
#include "platform/files.h"

namespace {

// Whether neighbours are out of order: by signed bytes, descending, up to the shorter name's end. A name and a longer
// one that begins with it are in order either way, so they keep the order in which the directory gave them.
bool Descends(std::string_view a, std::string_view b) {
    const auto [inA, inB] = std::ranges::mismatch(a, b);
    return inA != a.end() && inB != b.end() && static_cast<signed char>(*inA) < static_cast<signed char>(*inB);
}

void Com_SortStringList(std::vector<std::string>& names, bool ascending) {
    if (ascending) {
        std::ranges::sort(names);
        return;
    }

    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 1; i < names.size(); ++i) {
            if (Descends(names[i - 1], names[i])) {
                std::swap(names[i - 1], names[i]);
                swapped = true;
            }
        }
    }
}

void Walk(const std::string& base, const std::string& below, std::string_view filter, std::vector<std::string>& paths) {
    for (const auto& [name, isDirectory] :
         Sys_ReadDirectory(below.empty() ? base : std::string{base}.append(1, '\\').append(below))) {
        std::string path = std::string{below}.append(1, '\\').append(name);
        if (isDirectory && name != "." && name != "..") Walk(base, below.empty() ? name : path, filter, paths);

        if (paths.size() == MAX_LISTED_FILES) return;
        if (Com_FilterPathMatch(filter, path)) paths.push_back(std::move(path));
    }
}

}  // namespace

std::vector<std::string> Sys_ListDirectory(const std::string& directory, std::string_view extension,
                                           bool wantDirectories) {
    if (extension == "/") {
        extension = {};
        wantDirectories = true;
    }

    std::vector<std::string> names;
    for (auto& [name, isDirectory] : Sys_ReadDirectory(directory)) {
        if (names.size() == MAX_LISTED_FILES) break;
        if (isDirectory == wantDirectories && Com_ExtensionMatch(extension, name)) names.push_back(std::move(name));
    }
    Com_SortStringList(names, !extension.empty());
    return names;
}

std::vector<std::string> Sys_ListDirectoryRecursive(const std::string& directory, std::string_view filter) {
    std::vector<std::string> paths;
    Walk(directory, {}, filter, paths);
    return paths;
}
