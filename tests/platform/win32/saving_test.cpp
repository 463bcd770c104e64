/*
 * Saves over real files on Windows and checks that the old or the new bytes are there whole, that
 * attributes and hard links survive and that no stray file is left. A table drives the first test:
 * a preparation may return an open handle, which is held during the save and closed before the
 * result is examined. The second test does the same for a file that was written beside its
 * destination beforehand.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/files.h"
#include "platform/win32/system/handle.h"
#include "support/test_core.h"

namespace {

namespace fs = std::filesystem;

// Without FILE_SHARE_DELETE an open handle would keep others from renaming or deleting the file.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const std::string OLD(20000, 'o');
const std::string NEW(30000, 'n');

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Gives the whole content of the folder, so a leftover temporary shows up as a name too many.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator{folder}) names.insert(entry.path().filename().string());
    return names;
}

struct saveCase_t {
    const char* name;
    // May hold the file open until the save is over.
    std::function<kernelHandle_t(const fs::path& file)> prepare;
    // Decides which bytes are looked for afterwards: NEW for SAVE_DONE and OLD for any other
    // result.
    fileSaveResult_t expected = SAVE_DONE;
    std::set<std::string> names = {"file.cfg"};
    // Runs after the handle is closed and the contents are compared; it may be left empty.
    std::function<void(const fs::path& file)> check = {};
};

// Plays the other program. The handle asks for reading and writing, so a save that opened the file
// without sharing both would be refused.
const auto holdOpen = [](const fs::path& file) {
    HANDLE held = CreateFileA(file.string().c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    // A failed open gives INVALID_HANDLE_VALUE, which is not null; it is turned into null so that
    // the owner has nothing to close.
    return kernelHandle_t{held == INVALID_HANDLE_VALUE ? nullptr : held};
};

const auto withAttribute = [](DWORD attribute) {
    return [attribute](const fs::path& file) {
        // Sets exactly this attribute and clears the others that can be set this way.
        SetFileAttributesA(file.string().c_str(), attribute);
        // An empty handle: nothing is held open during the save.
        return kernelHandle_t{};
    };
};

const auto hasAttribute = [](DWORD attribute) {
    return [attribute](const fs::path& file) {
        EXPECT_TRUE(GetFileAttributesA(file.string().c_str()) & attribute);
        // Back to normal after the check, because Windows does not delete a read-only file and the
        // folder has to go.
        SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_NORMAL);
    };
};

const saveCase_t CASES[] = {
    {.name = "a file that another program holds open, sharing everything", .prepare = holdOpen},
    {.name = "a read-only file is refused",
     .prepare = withAttribute(FILE_ATTRIBUTE_READONLY),
     .expected = SAVE_READ_ONLY,
     .check = hasAttribute(FILE_ATTRIBUTE_READONLY)},
    {.name = "a hidden file stays hidden",
     .prepare = withAttribute(FILE_ATTRIBUTE_HIDDEN),
     .check = hasAttribute(FILE_ATTRIBUTE_HIDDEN)},
    {.name = "a neighbour named as the temporary once was is kept",
     .prepare =
         [](const fs::path& file) {
             Test_WriteFile(file.string() + ".tmp", Bytes("mine"));
             return kernelHandle_t{};
         },
     .names = {"file.cfg", "file.cfg.tmp"},
     .check = [](const fs::path& file) { EXPECT_EQ(Test_ReadText(file.string() + ".tmp"), "mine"); }},
    {.name = "a hard link keeps both names on one file",
     .prepare =
         [](const fs::path& file) {
             // The link is a second name for the same file. Replacing file.cfg by a new file would
             // leave the old bytes under other.cfg, which the check would notice.
             EXPECT_TRUE(
                 CreateHardLinkA((file.parent_path() / "other.cfg").string().c_str(), file.string().c_str(), nullptr));
             return kernelHandle_t{};
         },
     .names = {"file.cfg", "other.cfg"},
     .check = [](const fs::path& file) { EXPECT_TRUE(Test_ReadText(file.parent_path() / "other.cfg") == NEW); }},
};

TEST(WindowsSaving, EachFileKeepsWhatItIsAndAllOfItsOldBytesOrTheNew) {
    for (const saveCase_t& test : CASES) {
        SCOPED_TRACE(test.name);
        const TempFolder folder;
        const fs::path file = folder.Path() / "file.cfg";
        Test_WriteFile(file, Bytes(OLD));
        {
            // Lives until the end of the inner block, so the save meets the open file and the
            // checks do not.
            const kernelHandle_t held = test.prepare(file);
            const fileSave_t save = Sys_SaveFile(file.string(), Bytes(NEW));
            EXPECT_EQ(save.result, test.expected) << save.failure;
        }
        // EXPECT_TRUE on the comparison keeps texts of 20000 and 30000 characters out of the
        // failure message.
        EXPECT_TRUE(Test_ReadText(file) == (test.expected == SAVE_DONE ? NEW : OLD)) << "it holds neither whole";
        EXPECT_EQ(Names(folder.Path()), test.names);
        if (test.check) test.check(file);
    }
}

TEST(WindowsSaving, ARecordingReplacesAFileHeldOpenAndGoes) {
    const TempFolder folder;
    const fs::path file = folder.Path() / "file.cfg";
    Test_WriteFile(file, Bytes(OLD));
    Test_WriteFile(folder.Path() / "written.tmp", Bytes(NEW));
    {
        // The destination is held open here, not the written file, which has to be free to move.
        const kernelHandle_t held = holdOpen(file);
        const fileSave_t save = Sys_SaveWrittenFile((folder.Path() / "written.tmp").string(), file.string());
        EXPECT_EQ(save.result, SAVE_DONE) << save.failure;
    }
    EXPECT_TRUE(Test_ReadText(file) == NEW) << "it holds neither whole";
    // written.tmp must be gone: a successful save uses up the file it was given.
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"file.cfg"});
}

}  // namespace
