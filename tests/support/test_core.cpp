/*
 * Starts the engine's common layer and file system in a throwaway folder, catches what they print,
 * and builds zip archives in memory. The engine's state and the buffer of printed text are global,
 * so a second TestCore would wipe the state of one that is still up. Printed text passes through
 * the print hook into that buffer, which Test_TakeOutput and Test_Run empty.
 */
#include "support/test_core.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/bytes.h"
#include "base/hash.h"
#include "base/print.h"
#include "base/text.h"
#include "common/command_line.h"
#include "common/edit_field.h"
#include "common/hooks.h"
#include "common/hunk.h"
#include "common/keys.h"
#include "common/redirect.h"
#include "common/state.h"
#include "common/zone.h"
#include "filesystem/search_path.h"

namespace {

constexpr int ZONE_MEGS = 12;
constexpr int HUNK_MEGS = 128;

// A fuzz target prints without end and nobody takes it.
constexpr size_t MAX_KEPT_OUTPUT = 4 << 20;

std::string& Output() {
    static std::string output;
    return output;
}

// Text that a redirect takes is neither echoed nor kept. The environment is read once per process,
// at the first print.
void Keep(const char* text) {
    static const bool echo = std::getenv("NEMRA_TEST_ECHO");
    if (Com_RedirectText(text)) return;
    if (echo) std::fputs(text, stdout);

    // Checked before the append, so the buffer may pass the limit by one text; then all of it
    // goes, not just the oldest part.
    if (Output().size() > MAX_KEPT_OUTPUT) Output().clear();
    Output() += text;
}

// A zip member holds a bare deflate stream, but compress() wraps it in a zlib header and checksum,
// which are cut off here. `size` goes in as the buffer's capacity and comes back as the bytes
// used. Empty input gives 8 wrapped bytes, of which 2 remain.
std::vector<uint8_t> Deflated(std::span<const uint8_t> bytes) {
    constexpr size_t ZLIB_HEADER = 2;
    constexpr size_t ZLIB_TRAILER = 4;

    uLongf size = compressBound(bytes.size());
    std::vector<uint8_t> wrapped(size);
    compress(wrapped.data(), &size, bytes.data(), bytes.size());
    return {wrapped.begin() + ZLIB_HEADER, wrapped.begin() + size - ZLIB_TRAILER};
}

// What a member's local header and its entry in the central directory have in common.
struct [[gnu::packed]] zipFields_t {
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t timeAndDate = 0;
    uint32_t crc = 0;
    uint32_t storedSize = 0;
    uint32_t size = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
};

// Packed to the format's 30 bytes: 4 of magic and 26 of shared fields. Padding would move every
// field behind it.
struct [[gnu::packed]] zipLocalHeader_t {
    uint32_t magic = 0x04034b50;
    zipFields_t fields;
};

struct [[gnu::packed]] zipDirectoryEntry_t {
    uint32_t magic = 0x02014b50;
    uint16_t versionMade = 20;
    zipFields_t fields;
    uint8_t commentDiskAndAttributes[10] = {};
    uint32_t headerOffset = 0;
};

struct [[gnu::packed]] zipEnd_t {
    uint32_t magic = 0x06054b50;
    // Two 16-bit disk numbers of the format in one field, both zero for an archive in one piece.
    uint32_t disks = 0;
    uint16_t countHere = 0;
    uint16_t count = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    uint16_t commentLength = 0;
};

}  // namespace

TempFolder::TempFolder() {
    uint64_t number = 0;
    Com_RandomBytes(Bytes_OfWritableRecord(number));
    path_ = std::filesystem::temp_directory_path() / ("nemra-" + std::to_string(number));
    std::filesystem::create_directories(path_);
}

// With an error code, a file that can't be removed leaves the folder behind instead of throwing
// out of a destructor.
TempFolder::~TempFolder() {
    std::error_code stillOpen;
    std::filesystem::remove_all(path_, stillOpen);
}

TestCore::TestCore(std::string_view commandLine) {
    AddFile("default.cfg", "\n");
    com = {};
    com_hooks = {};
    Output().clear();
    Com_SetPrintHooks({Keep, [] { return Cvar_IsOn(com.developer); }});

    Z_InitSmallZone();
    Z_InitMainZone(ZONE_MEGS);
    Cmd_RemoveAllCommands();
    Cbuf_Reset();
    Com_ResetHistory();
    Cvar_Init();
    Cmd_Init();
    Key_InitCommands();
    Hunk_Init(HUNK_MEGS);

    Com_ParseCommandLine(
        Str_Format("+set fs_basegame base +set fs_basepath \"%s\" ", RootPath().string().c_str()).append(commandLine));
    // Must come before the variables are created and FS_Init runs, so that both start from the
    // command line's values: "+set dedicated 1" makes dedicatedMode true below.
    Com_ApplyStartupSets(nullptr);
    Com_CreateEarlyCvars();
    com.dedicated = Cvar_GetInteger("dedicated", "0", CVAR_LATCHED, "0", "2");
    com.dedicatedMode = Cvar_IsOn(com.dedicated);
    Com_CreateFrameCvars();

    FS_Init();
    // Drops the start-up messages, so that a test's first look at the output shows only its own.
    Output().clear();
}

// The order matters: a test's hooks are gone before the shutdown, whose messages still reach Keep,
// and folder_ is destroyed after this body, when the file system no longer uses it.
TestCore::~TestCore() {
    com_hooks = {};
    FS_Shutdown(true);
    Com_SetPrintHooks({});
}

// The name must be relative, since an absolute one would replace the game path. It may name
// subfolders.
void TestCore::AddFile(std::string_view name, std::span<const uint8_t> bytes) const {
    Test_WriteFile(GamePath() / name, bytes);
}

void TestCore::AddFile(std::string_view name, std::string_view text) const {
    AddFile(name, Bytes_OfText(text));
}

std::string Test_TakeOutput() {
    return std::exchange(Output(), {});
}

// Output from before the call is lost. The added newline ends the last command.
std::string Test_Run(std::string_view lines) {
    Output().clear();
    Cbuf_AddText(std::string{lines} + '\n');
    Cbuf_Execute();
    return Test_TakeOutput();
}

// Other exception types pass through to the test framework.
std::optional<engineError_t> Test_Catch(const std::function<void()>& action) {
    try {
        action();
    } catch (const engineError_t& error) {
        return error;
    }
    return std::nullopt;
}

std::string Test_ErrorOf(const std::function<void()>& action) {
    return Test_Catch(action).value_or(engineError_t{.message = "no error"}).message;
}

void Test_WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream{path, std::ios::binary} << Bytes_AsText(bytes);
}

std::string Test_ReadText(const std::filesystem::path& path) {
    std::ifstream file{path, std::ios::binary};
    return {std::istreambuf_iterator{file}, {}};
}

std::vector<uint8_t> Test_ReadFile(const std::filesystem::path& path) {
    const std::string text = Test_ReadText(path);
    return {text.begin(), text.end()};
}

std::vector<uint8_t> Test_MakeZip(std::span<const zipMember_t> members) {
    std::vector<uint8_t> zip;
    std::vector<uint8_t> directory;
    for (const auto& [name, bytes, deflated] : members) {
        const std::vector<uint8_t> stored = deflated ? Deflated(bytes) : bytes;
        const zipFields_t fields = {
            .method = static_cast<uint16_t>(deflated ? Z_DEFLATED : 0),
            .crc = Com_Crc32(bytes),
            .storedSize = static_cast<uint32_t>(stored.size()),
            .size = static_cast<uint32_t>(bytes.size()),
            .nameLength = static_cast<uint16_t>(name.size()),
        };
        // The entry is written before the local header, while zip.size() is still the member's
        // offset. After a stored member "a" of 3 bytes, the next one starts at 30 + 1 + 3 = 34.
        Bytes_AppendRecord(directory,
                           zipDirectoryEntry_t{.fields = fields, .headerOffset = static_cast<uint32_t>(zip.size())});
        Bytes_Append(directory, Bytes_OfText(name));
        Bytes_AppendRecord(zip, zipLocalHeader_t{.fields = fields});
        Bytes_Append(zip, Bytes_OfText(name));
        Bytes_Append(zip, stored);
    }

    const auto count = static_cast<uint16_t>(members.size());
    // Filled in before the directory is appended, because zip.size() is its offset only until
    // then.
    const zipEnd_t end = {.countHere = count,
                          .count = count,
                          .directorySize = static_cast<uint32_t>(directory.size()),
                          .directoryOffset = static_cast<uint32_t>(zip.size())};
    Bytes_Append(zip, directory);
    Bytes_AppendRecord(zip, end);
    return zip;
}
