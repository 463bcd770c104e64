/*
 * Builds small game folders and archives under a temporary root, starts the file system on them
 * and checks which file is found, listed, written or refused. Most files contain a text that tells
 * where they came from, so reading one shows which source won. Put and PutPak lay out the folders,
 * Restart makes the engine search them, and Contents and Checksum supply the values to compare.
 * Files added after a start may need another Restart or FS_Init before archives among them are
 * seen. The later tests cover the cache of archive directories and the choice of game folder.
 */
#include <gmock/gmock.h>

#include <set>

#include "base/bytes.h"
#include "base/hash.h"
#include "common/cvar.h"
#include "filesystem/files.h"
#include "filesystem/listing.h"
#include "filesystem/pak_cache.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "platform/files.h"
#include "support/test_core.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

std::string Contents(const char* name) {
    const FileBuffer file = FS_ReadFile(name);
    // An empty file gives an empty string, so it can be told from one that is not there.
    return file ? file.Text() : "missing";
}

// The checksum of an archive whose members all hold this text, behind `prefix`.
std::string Checksum(std::string_view text, size_t members = 1, std::vector<uint32_t> prefix = {}) {
    // The archive checksum is taken over the members' CRCs in order. With 77 as prefix and two
    // members it covers 77, crc, crc, which is the pure checksum for feed 77.
    prefix.insert(prefix.end(), members, Com_Crc32(Bytes_OfText(text)));
    return std::to_string(static_cast<int32_t>(Com_BlockChecksum(Bytes_OfArray(prefix))));
}

struct FileSystem : testing::Test {
    TestCore core;

    void Put(const std::string& path, std::string_view text) {
        Test_WriteFile(core.RootPath() / path, Bytes_OfText(text));
    }

    void PutPak(const std::string& path, std::string_view text, std::vector<std::string> names = {"who.dat"}) {
        std::vector<zipMember_t> members;
        // Every member gets the same text, which is what Checksum counts on.
        for (const std::string& name : names) members.push_back({name, {text.begin(), text.end()}});
        Test_WriteFile(core.RootPath() / path, Test_MakeZip(members));
    }

    void Restart(const char* game) {
        Cvar_Set("fs_game", game);
        FS_Startup(0);
    }

    std::set<std::string> AllFiles() const {
        std::set<std::string> files;
        // Folders are included, so a folder created by mistake shows up as well.
        for (const auto& entry : std::filesystem::recursive_directory_iterator{core.RootPath()})
            files.insert(entry.path().string());
        return files;
    }
};

TEST_F(FileSystem, LaterDirectoriesAndArchivesComeFirstAndLooseFilesLast) {
    // From the strongest source to the weakest. Later names beat earlier ones within a folder, a
    // .pk3dir folder ranks among the archives, and case matters neither in the .PK3 suffix nor in
    // WHO.dat.
    const std::vector<std::string> order = {"home/mod/a.pk3", "mod/z.PK3",     "mod/m.pk3dir/who.dat", "mod/a.pk3",
                                            "base/pak1.pk3",  "base/pak0.pk3", "home/mod/who.dat",     "base/WHO.dat"};
    for (const std::string& path : order) path.ends_with(".dat") ? Put(path, path) : PutPak(path, path);
    // The folder name does not end in .pk3dir, so nothing in it may turn up.
    Put("mod/x.pk3dir2/who.dat", "never");
    Cvar_Set("fs_homepath", (core.RootPath() / "home").string().c_str());

    for (const std::string& path : order) {
        Restart("mod");
        EXPECT_EQ(Contents("/who.dat"), path);
        // The winner is deleted after each round, so the next entry in the list has to win.
        // Shutting down and resetting the cache first lets go of the archive before its file
        // disappears.
        FS_Shutdown(true);
        FS_ResetPakCache();
        std::filesystem::remove(core.RootPath() / path);
    }
}

// Deliberate, see docs/choices.md: loose files stay readable under a pure list.
TEST_F(FileSystem, APureListChoosesAndOrdersArchives) {
    for (const char* name : {"a", "b", "c"})
        PutPak(std::string{"base/"} + name + ".pk3", name, {"who.dat", std::string{name} + ".shader"});
    Put("base/d.pk3dir/unpacked.dat", "d");
    Put("base/loose.shader", "loose");
    Restart("");

    // Lists a before b and leaves out c, which would otherwise come first. Each archive has two
    // members, hence the 2.
    FS_SetPureServerPaks((Checksum("a", 2) + ' ' + Checksum("b", 2)).c_str());
    EXPECT_FALSE(FS_RestartIfNeeded(0));
    // who.dat now comes from a. The member of c and the unpacked folder are hidden, while the
    // loose file is still read.
    EXPECT_EQ(Contents("who.dat") + Contents("c.shader") + Contents("unpacked.dat") + Contents("loose.shader"),
              "amissingmissingloose");
    EXPECT_THAT(FS_ListPathFiles("", ".shader"), ElementsAre("a.shader", "b.shader"));
    // `exec` still gets at c.shader, which an ordinary read has just reported as missing.
    EXPECT_THAT(Test_Run("exec c.shader"), HasSubstr("execing"));

    FS_SetPureServerPaks("");
    EXPECT_EQ(Contents("who.dat") + Contents("unpacked.dat"), "cd");
}

// Deliberate, see docs/choices.md: '@' names are skipped; dropped members count in the checksums.
TEST_F(FileSystem, ReferencesAndDownloadsAreListed) {
    PutPak("base/code.pk3", "c", {"vm/cgame.yvm", "autoexec.cfg"});
    PutPak("base/text.pk3", "t", {"x.txt"});
    FS_Startup(77);
    // autoexec.cfg is dropped from the archive, yet the checksums below count two members. Reading
    // x.txt does not mark its archive as referenced, so the list that follows holds just the feed.
    EXPECT_EQ(Contents("autoexec.cfg") + Contents("x.txt"), "missingt");
    EXPECT_EQ(FS_PureChecksumList(100), "@ 77 ");

    Contents("vm/cgame.yvm");
    const std::string pure = Checksum("c", 2, {77});
    // The last number combines the pure checksum, the feed 77 and the count of one referenced
    // archive by exclusive or.
    EXPECT_EQ(FS_PureChecksumList(100), pure + " @ " + pure + ' ' + std::to_string(std::stoi(pure) ^ 77 ^ 1) + ' ');
    EXPECT_EQ(FS_ListReferencedPakNames() + '|' + FS_ListReferencedPakChecksums(),
              "base/code|" + Checksum("c", 2) + ' ');

    // The numbers and names pair up in order. m/here is not missing, because an archive with its
    // checksum is loaded under another name. base/code exists locally with a different checksum,
    // so its download is saved with 255 in hexadecimal, 000000ff, in the name.
    FS_SetServerReferencedPaks(("1 2 3 4 255 " + Checksum("t")).c_str(),
                               "basey3/pak8 m/a@m/b ../up m/new base/code m/here");
    EXPECT_EQ(FS_ListMissingPaks(1024, true), "@m/new.pk3@m/new.pk3@base/code.pk3@base/code.000000ff.pk3");
}

// Deliberate, see docs/choices.md: an archive lives as long as its last handle; a member's seek gives its offset, a
// loose file's 0.
TEST_F(FileSystem, HandlesOutliveRestartsAndBelongToTheirOwner) {
    PutPak("base/a.pk3", "0123456789");
    Restart("");
    fileHandle_t handle = 0;
    ASSERT_EQ(FS_VM_OpenFile("who.dat", &handle, FS_MODE_READ, FS_OWNER_UI), 10);
    Cvar_Set("fs_basegame", "other");
    // A start needs a default.cfg, so the new base folder gets one. The handle opened before now
    // refers to an archive that is no longer searched.
    Put("other/default.cfg", "\n");
    Restart("");

    uint8_t byte = 0;
    // The handle belongs to the UI, so the game gets -1 and the position does not move.
    EXPECT_EQ(FS_VM_SeekFile(handle, 1, FS_ORIGIN_START, FS_OWNER_GAME), -1);
    // Three back from the end of ten bytes is position 7, where the digit is '7'.
    EXPECT_EQ(FS_VM_SeekFile(handle, -3, FS_ORIGIN_END, FS_OWNER_UI), -3);
    EXPECT_EQ(FS_VM_ReadFile({&byte, 1}, handle, FS_OWNER_UI), 1);
    EXPECT_EQ(byte, '7');

    Put("other/loose.dat", "abcdef");
    fileHandle_t loose = 0;
    ASSERT_EQ(FS_VM_OpenFile("loose.dat", &loose, FS_MODE_READ, FS_OWNER_UI), 6);
    EXPECT_EQ(FS_VM_SeekFile(loose, -2, FS_ORIGIN_END, FS_OWNER_UI), 0);
    EXPECT_EQ(FS_VM_ReadFile({&byte, 1}, loose, FS_OWNER_UI), 1);
    EXPECT_EQ(byte, 'e');
    FS_VM_CloseFile(loose, FS_OWNER_UI);

    FS_VM_CloseLeakedFiles(FS_OWNER_UI);
    // Only who.dat is reported, since the loose file was closed by its owner.
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("UI:1:who.dat leaked filehandle"));

    std::vector<File> files;
    // The vector keeps each file open, so the handles run out and the error ends the loop. That 63
    // succeed also shows that the leaked handle was given back.
    EXPECT_EQ(Test_ErrorOf([&] {
                  while (true) files.push_back(FS_FOpenFileRead("default.cfg", true));
              }),
              "FS_HandleForFile: none free");
    EXPECT_EQ(files.size(), 63u);
}

// Deliberate, see docs/choices.md: names are refused before any system call, both names of a rename included; the
// engine's own write of an archive is fatal.
TEST_F(FileSystem, HostileNamesChangeNothing) {
    Put("outside.txt", "secret");
    Put("base/source.txt", "text");
    const auto before = AllFiles();

    // Besides steps out of the folder, the list holds spellings that Windows treats as another
    // name: it ignores dots and spaces at the end and reads what follows a colon as a stream of
    // the file.
    for (const char* name : {"../outside.txt", "a/../../outside.txt", "..\\new.txt", ".. /outside.txt", "x.dll::$DATA",
                             "x.dll:s", "x.dll.", "x.dll ", "x.dll/", "x.DLL", "lib.so.6", "vm/ui.yvm"}) {
        SCOPED_TRACE(name);
        const std::string rooted = std::string{"base/"} + name;
        const std::string pipe[] = {"cat"};
        const std::function<void()> attempts[] = {
            [&] { EXPECT_FALSE(FS_WriteFile(name, Bytes_OfText("x"))); },
            [&] { FS_FOpenFileAppend(name); },
            [&] { FS_SV_FOpenFileWrite(rooted.c_str()); },
            [&] { FS_PipeOpenWrite(pipe, "out.avi", name); },
            [&] { FS_Rename("source.txt", name) || FS_Rename(name, "taken.txt"); },
            [&] { FS_SV_Rename("base/source.txt", rooted.c_str()); },
            [&] { FS_HomeRemove(name); },
            [&] { FS_SV_Remove(rooted.c_str()); },
        };
        // Some attempts return a failure and others raise an error. Either will do, because what
        // counts is that the disk is unchanged afterwards.
        for (const auto& attempt : attempts) Test_Catch(attempt);
        EXPECT_EQ(Contents(name), "missing");
        // Each handle that could not be opened has length -1.
        EXPECT_EQ(FS_Home_FOpenFileRead(name).Length() + FS_SV_FOpenFileRead(rooted.c_str()).Length(), -2);
    }
    EXPECT_EQ(AllFiles(), before);
    EXPECT_EQ(Test_ReadText(core.RootPath() / "outside.txt"), "secret");
    EXPECT_TRUE(FS_ListPathFiles("..", "").empty());
    EXPECT_EQ(Test_Catch([] { FS_FOpenFileWrite("a.pk3"); }).value().code, ERROR_FATAL);
}

// The user pastes what these print, so they are the host's own paths.
// Deliberate, see docs/choices.md: paths are shown in the host's form only.
TEST_F(FileSystem, PathsAreShownInTheHostsForm) {
    PutPak("base/a.pk3", "x");
    Put("base/loose.txt", "y");
    Restart("");
    const std::string game = (core.RootPath() / "base").string();
    const std::string pak = (core.RootPath() / "base" / "a.pk3").string();

    EXPECT_THAT(Test_Run("path"), HasSubstr("Current search path:\n" + pak + " (1 files)\n" + game + "\n"));
    EXPECT_EQ(Test_Run("which who.dat"), "File \"who.dat\" found in \"" + pak + "\"\n");
    EXPECT_EQ(Test_Run("which loose.txt"), "File \"loose.txt\" found at \"" + game + "\"\n");
}

// Deliberate, see docs/choices.md: the source goes only after a whole copy.
TEST_F(FileSystem, RenamingReplacesTheTargetOrLeavesTheSource) {
    ASSERT_TRUE(FS_WriteFile("deep/a.txt", Bytes_OfText("a")) && FS_WriteFile("b.txt", Bytes_OfText("b")));
    EXPECT_TRUE(FS_Rename("deep/a.txt", "b.txt"));
    // b.txt is a file and cannot contain another, so the rename fails and its source has to
    // remain.
    EXPECT_FALSE(FS_Rename("b.txt", "b.txt/inside.txt"));
    EXPECT_EQ(Contents("b.txt") + Contents("deep/a.txt"), "amissing");
}

// Deliberate, see docs/choices.md: a listed directory needs its separator.
TEST_F(FileSystem, ListingsMergeArchivesAndDirectories) {
    PutPak("base/a.pk3", "x", {"Maps\\X.BSP", "maps/a/x.bsp", "maps/a/b/x.bsp", "maps2/y.bsp", "maps/x.tga"});
    Put("base/maps/X.bsp", "");
    Put("base/maps/loose.bsp", "");
    Put("mod/description.txt", "A mod");
    Put("mod/a.pk3dir/x", "");
    Put("empty/description.txt", "No mod");
    Restart("");

    // The archive's `Maps\X.BSP` and the loose maps/X.bsp come out as one lower-case entry. Names
    // one folder deeper are listed, those two deeper are not, and maps2 does not count as maps.
    EXPECT_THAT(FS_ListPathFiles("maps", ".bsp"), UnorderedElementsAre("x.bsp", "a/x.bsp", "loose.bsp"));
    EXPECT_THAT(FS_ListPathFiles("maps", ".tg?"), ElementsAre("x.tga"));
    EXPECT_THAT(Test_Run("fdir *loose"), HasSubstr("maps/loose.bsp\n1 files listed"));

    char buffer[14] = {};
    // The return value counts the names that were put into the buffer, here one of the three, and
    // not those that exist.
    EXPECT_EQ(FS_FileListToBuffer("maps", ".bsp", buffer), 1);
    EXPECT_EQ(FS_FileListToBuffer("$modlist", "", buffer), 1);
    // The view has an explicit length because the list has a zero byte after each string: 4 bytes
    // for "mod" and 6 for "A mod".
    EXPECT_EQ(std::string_view(buffer, 10), std::string_view("mod\0A mod\0", 10));
}

// Deliberate, see docs/choices.md: the bubble sort on signed bytes is kept.
TEST_F(FileSystem, DirectoriesListAscendingByExtensionAndDescendingWithout) {
    for (const char* name : {"b", "a", "\xe9", "c", "Z"}) Put(std::string{"plain/"} + name, "");
    for (const char* name : {"b.txt", "\xe9.txt", "a.txt", "Z.txt"}) Put(std::string{"typed/"} + name, "");
    EXPECT_THAT(Sys_ListDirectory((core.RootPath() / "plain").string(), "", false),
                ElementsAre("c", "b", "a", "Z", "\xe9"));
    // The subfolder must not appear among the files; the extension "/" asks for folders instead.
    Put("typed/sub/x", "");
    const std::string typed = (core.RootPath() / "typed").string();
    for (const char* extension : {".txt", "TXT", ".T?t"})
        EXPECT_THAT(Sys_ListDirectory(typed, extension, false), ElementsAre("Z.txt", "a.txt", "b.txt", "\xe9.txt"));
    const auto dots = testing::AnyOf(".", "..");  // which comes first is the system's affair
    EXPECT_THAT(Sys_ListDirectory(typed, "/", false), ElementsAre("sub", dots, dots));
}

// Deliberate, see docs/choices.md: the cache's counts are bounded by its size.
TEST_F(FileSystem, ADamagedCacheChangesNoResult) {
    PutPak("base/a.pk3", "a", {"who.dat", "y3config.cfg"});
    const auto cachePath = core.RootPath() / "pk3cache.dat";
    std::filesystem::remove(cachePath);
    FS_Init();
    const std::vector<uint8_t> cache = Test_ReadFile(cachePath);
    // The first start wrote the cache and this one reads it, which proves that the undamaged file
    // is really used before it is damaged below.
    FS_Init();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("...found 1 cached paks"));

    constexpr size_t HEADER_END = 44;
    for (size_t at = 0; at < cache.size(); ++at) {
        std::vector<uint8_t> damaged = cache;
        // Within the first 44 bytes two bits of one byte are flipped; from there on the file is
        // cut off at `at`. Whatever is left, the start has to give the same contents and checksums
        // as without a cache.
        at < HEADER_END ? void(damaged[at] ^= 0x81) : damaged.resize(at);
        Test_WriteFile(cachePath, damaged);
        FS_Init();
        ASSERT_EQ(Contents("who.dat") + FS_ListLoadedPakChecksums(), "a" + Checksum("a", 2)) << at;
    }
}

// Deliberate, see docs/choices.md: only a write marks the cache up to date.
TEST_F(FileSystem, TheCacheTakesInAFewNewArchivesAtTheNextRun) {
    PutPak("base/a.pk3", "a");
    std::filesystem::remove(core.RootPath() / "pk3cache.dat");
    FS_Init();
    PutPak("base/b.pk3", "b");
    PutPak("base/c.pk3", "c");
    // Throws away the earlier messages, so the first check cannot match an old one.
    Test_TakeOutput();

    // The first pass knows only a.pk3 but takes in b and c, and the next two find all three.
    for (const char* found : {"...found 1 cached paks", "...found 3 cached paks", "...found 3 cached paks"}) {
        FS_Init();
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(found));
    }
}

// Deliberate, see docs/choices.md: the base game as modification is none.
TEST_F(FileSystem, TheBaseGameNamedAsModificationIsNone) {
    Restart("BASE");
    EXPECT_STREQ(Cvar_GetStringValue("fs_game"), "");
    EXPECT_STREQ(FS_GetCurrentGameDir(), "base");
}

TEST_F(FileSystem, ADirectoryWithoutDefaultsFallsBack) {
    std::filesystem::remove(core.GamePath() / "default.cfg");
    Put("good/default.cfg", "\n");
    Restart("good");
    // "bad" has no default.cfg. The start reports an error, and the folder that worked before is
    // in use again.
    EXPECT_EQ(Test_ErrorOf([this] { Restart("bad"); }), "Invalid game folder");
    EXPECT_STREQ(FS_GetCurrentGameDir(), "good");
}

}  // namespace
