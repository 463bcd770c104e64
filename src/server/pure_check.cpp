// cp <server id> <cgame checksum> <ui checksum> @ <checksum of each archive in use> ... <all of those, encoded>
#include <algorithm>
#include <set>

#include "base/print.h"
#include "filesystem/pure.h"
#include "server/clients.h"
#include "server/snapshot.h"
#include "server/variables.h"

namespace {

// Positions in the tokenized command, where 0 is "cp" itself. In "cp 7 11 22 @ 33 44 99" the
// archives are arguments 5 and 6, and 99 is the encoded sum.
enum argument_t { ARG_SERVER_ID = 1, ARG_CGAME, ARG_UI, ARG_DIVIDER, ARG_FIRST_PAK };

constexpr int MAX_ARGUMENTS = 512;

// An empty argument or the divider is turned down before the conversion, so that it cannot pass as
// a number.
bool NamesArchiveOf(const char* image, std::string_view argument) {
    const auto archive = FS_FindFileInPaks(image);
    return archive && !argument.empty() && !argument.starts_with('@') && Str_ToInt(argument) == archive->pureChecksum;
}

// Refuses a checksum that is listed twice, as two equal values would cancel out in the xor. With a
// feed of 100 and archives 5 and 9, the last argument must be 100 ^ 5 ^ 9 ^ 2 = 106, the 2 being
// their count.
bool ListsOurArchives(int lastArgument) {
    std::set<int32_t> checksums;
    int32_t encoded = sv.checksumFeed;
    for (int i = ARG_FIRST_PAK; i < lastArgument; ++i) {
        const int32_t checksum = Str_ToInt(Cmd_Argv(i));
        if (!checksums.insert(checksum).second || !FS_IsLoadedPureChecksum(checksum)) return false;
        encoded ^= checksum;
    }
    return Str_ToInt(Cmd_Argv(lastArgument)) == (encoded ^ static_cast<int32_t>(checksums.size()));
}

bool IsProofGood() {
    const int count = std::min(Cmd_Argc(), MAX_ARGUMENTS);
    return count > ARG_FIRST_PAK && *Cmd_Argv(ARG_SERVER_ID) != '\0' &&
           NamesArchiveOf(CGAME_IMAGE, Cmd_Argv(ARG_CGAME)) && NamesArchiveOf(UI_IMAGE, Cmd_Argv(ARG_UI)) &&
           *Cmd_Argv(ARG_DIVIDER) == '@' && ListsOurArchives(count - 1);
}

}  // namespace

void SV_VerifyPaks(client_t& client) {
    if (!Cvar_IsOn(sv_vars.pure)) return;

    const std::string_view serverId = Cmd_Argv(ARG_SERVER_ID);
    // An answer meant for an earlier level leaves gotCP and the verdict untouched. A missing id is
    // not excused here and fails in IsProofGood.
    if (!serverId.empty() && Math_WrapSubtract(Str_ToInt(serverId), sv.restartedServerId) < 0)
        return Com_DevPrintf("ignoring outdated cp command from client %s\n", client.name);

    client.gotCP = true;
    client.pureAuthentic = IsProofGood();
    if (client.pureAuthentic) return;

    // An empty snapshot ends its loading screen, and as an active client it is told the reason.
    client.state = CS_ZOMBIE;
    SV_ForceSnapshot(client);
    SV_SnapshotNow(client);
    client.state = CS_ACTIVE;
    SV_DropPlayer(client, "Unpure client detected. Invalid .PK3 files referenced!");
}
