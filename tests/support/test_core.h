// The core and the file system, started in a folder of their own, for tests, fuzz targets and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// A new, empty folder that is removed with all it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Zones, hunk, variables (those in `com` too), commands, keys and the file system are up while one exists. Files are
// read from and written to GamePath(). Printed text is kept instead of shown, unless NEMRA_TEST_ECHO is set.
class TestCore {
public:
    // `commandLine` may hold "+set" lines, as the executable's does.
    explicit TestCore(std::string_view commandLine = {});
    ~TestCore();

    // The base path, which is also the home path, and the game directory "base" in it.
    const std::filesystem::path& RootPath() const { return folder_.Path(); }
    std::filesystem::path GamePath() const { return RootPath() / "base"; }

    // Puts a loose file into the game directory, whatever its extension.
    void AddFile(std::string_view name, std::span<const uint8_t> bytes) const;
    void AddFile(std::string_view name, std::string_view text) const;

private:
    TempFolder folder_;
};

// What was printed since the last call.
std::string Test_TakeOutput();

// Runs console lines and returns what they printed.
std::string Test_Run(std::string_view lines);

// The error that the action raises, if any; and its message alone, which is "no error" without one.
std::optional<engineError_t> Test_Catch(const std::function<void()>& action);
std::string Test_ErrorOf(const std::function<void()>& action);

// Whole files of the machine. Writing makes the folders on the way; reading a missing file gives no bytes.
void Test_WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
std::vector<uint8_t> Test_ReadFile(const std::filesystem::path& path);
std::string Test_ReadText(const std::filesystem::path& path);

struct zipMember_t {
    std::string name;
    std::vector<uint8_t> bytes;
    bool deflated = true;
};

// A zip archive. Write it as a ".pk3" into the game directory and run "fs_restart" to mount it.
std::vector<uint8_t> Test_MakeZip(std::span<const zipMember_t> members);
