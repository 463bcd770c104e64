// The pure check and downloads.
#include <gmock/gmock.h>

#include "common/cvar.h"
#include "common/zone.h"
#include "filesystem/pure.h"
#include "server/clients.h"
#include "server/state.h"
#include "server_fixture/test_server.h"

using testing::HasSubstr;

namespace {

// Prepares a server with one archive, modules.pk3, that holds both client modules and 120,000
// bytes of noise, enough to keep a download going for a while. Its bytes are kept to compare with
// what a peer receives.
class Archives : public testing::Test, protected TestServer {
protected:
    Archives() : TestServer{8} {
        std::mt19937 random{1};
        std::vector<uint8_t> noise(120'000);
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());

        const zipMember_t members[] = {{CGAME_IMAGE, {1}}, {UI_IMAGE, {2}}, {"noise", noise, false}};
        archive = Test_MakeZip(members);
        core.AddFile("modules.pk3", archive);
        Console("sv_noReferencedPaks 0; sv_dlRate 0");
    }

    // Gives a peer that has its first game state and is held at the loading stage, so that a test
    // can queue commands before it enters the game.
    TestPeer& AddLoader(int protocol = PROTOCOL_CURRENT) {
        TestPeer& peer = AddPeer("\\rate\\1000000", protocol);
        peer.loading = true;
        EXPECT_TRUE(TickUntil([&] { return peer.gamestates > 0; }));
        return peer;
    }

    std::vector<uint8_t> archive;
};

}  // namespace

TEST_F(Archives, APureServerAdmitsOnlyTheRightProof) {
    const zipMember_t game[] = {{"vm/yagame.yvm", Test_ReadFile(core.GamePath() / "vm/yagame.yvm")}};
    core.AddFile("game.pk3", Test_MakeZip(game));
    Console("sv_pure 1");
    Start();

    const int32_t sum = FS_FindFileInPaks(CGAME_IMAGE)->pureChecksum;
    const int32_t feed = sv.checksumFeed;
    // The last number is the feed xored with each checksum in the list and with their count: feed
    // ^ sum ^ 1 for one archive, the plain feed for none.
    const auto proof = [&](int32_t ui, const std::string& list, int32_t encoded) {
        return Str_Format("cp %i %i %i @ %s %i", sv.serverId, sum, ui, list.c_str(), encoded);
    };
    const std::string one = std::to_string(sum);
    // The same archive named twice cancels out to feed ^ 2, which is the right total and is still
    // refused. The other bad ones lack the count, name an unknown archive or a wrong UI checksum,
    // or carry no numbers.
    const std::pair<std::string, bool> cases[] = {
        {proof(sum, one, feed ^ sum ^ 1), true},
        {proof(sum, "", feed), true},
        {proof(sum, one, feed ^ sum), false},
        {proof(sum, one + ' ' + one, feed ^ 2), false},
        {proof(sum, "5", feed ^ 5 ^ 1), false},
        {proof(sum + 1, "", feed), false},
        {"cp", false},
    };
    for (const auto& [command, good] : cases) {
        TestPeer& peer = AddLoader();
        EXPECT_THAT(peer.configstrings[CFG_SYSTEMINFO], HasSubstr("\\sv_paks\\"));
        // Queued before the peer is released from loading, so that the proof is there when it
        // wants to enter the game.
        peer.commands.push_back(command);
        peer.loading = false;
        Tick(4);
        EXPECT_EQ(peer.IsPlaying(), good) << command;
        EXPECT_EQ(peer.Heard().find("disconnect \"Unpure client") == std::string::npos, good) << command;
    }

    TestPeer& outdated = AddLoader();
    outdated.commands.push_back(Str_Format("cp %i", sv.serverId - 1));
    outdated.loading = false;
    Tick(20);
    // One game state came with AddLoader and three more follow the cp with the old server id.
    EXPECT_EQ(outdated.gamestates, 4) << "it is asked again, a few times";

    peers[0].commands.push_back("vdr");
    Tick(2);
    EXPECT_THAT(peers[0].Heard(), HasSubstr("Cannot validate pure client!"));
}

TEST_F(Archives, ADownloadArrivesWholeOverABadWire) {
    Start();
    const size_t zoneBytes = Z_TaggedBytes(TAG_CLIENTS);
    for (const int protocol : {PROTOCOL_LEGACY, PROTOCOL_CURRENT}) {
        TestPeer& peer = AddLoader(protocol);
        peer.commands.push_back("download base/modules.pk3");
        troublePercent = 4;
        // The last acknowledgement is waited for as well, because the zone count below must find
        // the download's memory given back.
        ASSERT_TRUE(TickUntil([&] { return peer.downloadEnded && peer.AllAcknowledged(); }));
        troublePercent = 0;
        EXPECT_EQ(peer.download, archive);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("file \"base/modules.pk3\" completed"));
        EXPECT_EQ(Z_TaggedBytes(TAG_CLIENTS), zoneBytes);

        peer.commands.push_back("donedl");
        EXPECT_TRUE(TickUntil([&] { return peer.gamestates == 2; }));
    }
}

TEST_F(Archives, DownloadsKeepToTheirRate) {
    Start();
    Console("sv_dlRate 25");
    TestPeer& peer = AddLoader();
    peer.commands.push_back("download base/modules.pk3");
    Tick(250);
    // 250 ticks of 8 msec are two seconds, which at 25 KB a second make 50 KB; the division
    // forgives less than one KB more.
    EXPECT_EQ(peer.download.size() / 1024, 50u);
}

TEST_F(Archives, OnlyReferencedArchivesThatAreNotSoldAreOffered) {
    core.AddFile("secret.pk3", archive);
    Start();
    Cvar_Set("sv_referencedPakNames", "base/modules basey3/pak8 missionpack/pak0 base/gone");
    TestPeer& peer = AddLoader();
    const auto refusal = [&](const std::string& name) {
        peer.commands.push_back("download " + name);
        // An error left from the name before must not pass for an answer to this one.
        peer.downloadError.clear();
        Tick(3);
        return peer.downloadError;
    };

    // secret.pk3 exists with the same bytes but is not among the referenced names; the others have
    // a missing or wrong extension, a path that leads elsewhere, or no name.
    for (const char* name : {"base/secret.pk3", "base/modules", "base/default.cfg", "../base/modules.pk3", ".pk3"})
        EXPECT_THAT(refusal(name), HasSubstr("is not referenced")) << name;
    // Letter case and the kind of slash make no difference: this matches basey3/pak8 in the list.
    EXPECT_THAT(refusal("BASEY3\\pak8.PK3"), HasSubstr("Cannot autodownload kesh"));
    EXPECT_THAT(refusal("missionpack/pak0.pk3"), HasSubstr("Cannot autodownload Korvane"));
    EXPECT_THAT(refusal("base/gone.pk3"), HasSubstr("not found on server"));
    Console("sv_allowDownload 5");
    EXPECT_THAT(refusal("base/modules.pk3"), HasSubstr("autodownloading is disabled"));
    EXPECT_TRUE(peer.download.empty());
}

// Deliberate, see docs/choices.md: a read error or a block never sent is a broken download.
TEST_F(Archives, WrongAcknowledgementsAndShortFilesBreakADownload) {
    Start();
    // One acknowledges a block with no download begun, the other right behind its request.
    const std::vector<std::string> cases[] = {
        {"nextdl 0"},
        {"download base/modules.pk3", "nextdl 0"},
    };
    for (const auto& commands : cases) {
        TestPeer& peer = AddLoader();
        peer.commands = commands;
        Tick(3);
        EXPECT_THAT(peer.Heard(), HasSubstr("disconnect \"broken download\""));
    }

    TestPeer& hasty = AddLoader();
    hasty.commands.push_back("download base/modules.pk3");
    Tick(2);
    for (int block = 1; block < 4; ++block) hasty.commands.push_back(Str_Format("nextdl %i", block));
    Tick(3);
    EXPECT_THAT(hasty.Heard(), HasSubstr("disconnect \"broken download\""));

    TestPeer& unlucky = AddLoader();
    unlucky.commands.push_back("download base/modules.pk3");
    Tick(2);
    // The file is cut short while it is being sent, so the server runs out of bytes before the
    // download is whole.
    core.AddFile("modules.pk3", std::span{archive}.first(70'000));
    EXPECT_TRUE(TickUntil([&] { return unlucky.Heard().find("broken download") != std::string::npos; }));
    EXPECT_FALSE(unlucky.downloadEnded);
}
