// Telling the user when the base game's archives are not what they should be.
#include <bitset>

#include "base/error.h"
#include "base/print.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "filesystem/state.h"
#include "platform/files.h"

namespace {

constexpr const char* DEMO_GAME = "demoy3";

// Of the sample's pak0.pk3 to pak8.pk3. The demo edition is the first of them alone.
constexpr uint32_t BASE_PAK_CHECKSUMS[] = {0x437bcc7b, 0x739318ce, 0xc6e0992c, 0xb57eccd4, 0x64e5004d,
                                           0xba5faefc, 0xe74da675, 0xe283de52, 0x6e6eedf0};

using pakSet_t = std::bitset<std::size(BASE_PAK_CHECKSUMS)>;

// Names the directories only; archives on the path are left out.
void FS_PrintSearchDirs() {
    Com_Printf("\nSearch paths:\n");
    for (const fsSearchPath_t& node : fs.searchPath) {
        if (node.kind == SEARCH_DIR) Com_Printf(" * %s\n", Sys_DisplayPath(node.path).c_str());
    }
}

void PrintBanner(const char* text) {
    constexpr const char* RULE = "**************************************************";
    Com_Printf("\n\n%s\n%s\n%s\n\n\n", RULE, text, RULE);
}

// Only warns. The archive still counts as present, so a changed checksum alone does not stop the
// game.
void WarnOfChangedPak(size_t number, uint32_t checksum) {
    const char* advice =
        number == 0 ? "re-copy pak0.pk3 from your\nlegitimate Y3 CDROM." : "re-install the Voxar\nupdate pk3 files";
    FS_PrintSearchDirs();
    PrintBanner(Str_FormatTemp("WARNING: pak%zu.pk3 is present but its checksum (%u)\nis not correct. Please %s",
                               number, checksum, advice));
}

void WarnOfMissingPaks(pakSet_t present) {
    FS_PrintSearchDirs();
    if (!present[0]) Com_Printf("\n\npak0.pk3 is missing. Please copy it\nfrom your legitimate Y3 CDROM.\n");
    // The set is a copy, and marking pak0 as present in it leaves the question to pak1 to pak8. If
    // only pak0 is missing, the first message appears and this one does not; if only pak5 is
    // missing, it is the other way round.
    if (!present.set(0).all()) Com_Printf("\n\nUpdate files are missing. Please\nre-install the Voxar update.\n");
    Com_Printf("\n\nAlso check that your Y3 executable is in\nthe correct place and that every file\n"
               "in the %s directory is present and readable.\n",
               BASE_GAME);
}

// The archives that this one stands for.
pakSet_t CheckPak(const fsPak_t& pak) {
    // The cast gives the checksum the type of the table, so that both are compared as unsigned
    // numbers.
    const auto checksum = static_cast<uint32_t>(pak.checksum);
    if (FS_PathsEqual(pak.GamePath(), Str_FormatTemp("%s/pak0", DEMO_GAME))) {
        if (checksum == BASE_PAK_CHECKSUMS[0]) {
            PrintBanner(
                "WARNING: It looks like you're using pak0.pk3\nfrom the demo. This may work fine, but it is not\n"
                "guaranteed or supported.");
        }
        // The demo's single archive stands for the whole set, so nothing is reported missing
        // beside it. The checksum decides only about the banner.
        return pakSet_t{}.set();
    }

    // Archives of other game directories add nothing to the set, whatever their names.
    if (!Str_EqualNoCase(pak.gameName, BASE_GAME)) return {};
    for (size_t number = 0; number < std::size(BASE_PAK_CHECKSUMS); ++number) {
        // Case does not matter: "PAK3" matches number 3 and yields a set with bit 3 alone. A name
        // such as "pak10" matches none and ends in the empty set.
        if (!Str_EqualNoCase(pak.baseName, Str_FormatTemp("pak%zu", number))) continue;
        if (checksum != BASE_PAK_CHECKSUMS[number]) WarnOfChangedPak(number, checksum);
        return pakSet_t{}.set(number);
    }
    return {};
}

}  // namespace

void FS_CheckBaseGame() {
    // With any other base game the archives are not checked at all.
    if (!Str_EqualNoCase(fs.baseGame->text, BASE_GAME) && !Str_EqualNoCase(fs.baseGame->text, DEMO_GAME)) return;

    pakSet_t present;
    // The sets are merged by OR, so neither the order of the archives nor a second copy of one
    // changes the result.
    for (const pakRef_t& pak : FS_Paks()) present |= CheckPak(*pak);
    // One archive short is enough to go on to the warning, and perhaps to the fatal error.
    if (present.all()) return;

    WarnOfMissingPaks(present);
    // Only these settings of fs_game make the lack fatal. Any other game directory starts after
    // the warning, as it may bring all it needs.
    for (const char* needsBaseGame : {"", BASE_GAME, "missionpack"}) {
        if (Str_EqualNoCase(fs.game->text, needsBaseGame)) {
            Com_Error(ERROR_FATAL, "\n*** you need to install Voxar in order to play ***");
        }
    }
}
