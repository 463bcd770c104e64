// The LAN scan on real sockets. Broadcasts must not leave the machine, so the test runs again in a network of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/bytes.h"
#include "client/browser/browser.h"
#include "client/client.h"
#include "client_fixture/test_client.h"
#include "network/hooks.h"
#include "network/sockets.h"
#include "platform/socket.h"

namespace {

constexpr const char* INSIDE = "NEMRA_LAN_SCAN_INSIDE";
// The pair of linked devices gives the scan a network with an address and a default route, but no
// way out. The closing exec turns the shell into the test, so the test's exit status is what the
// outer run sees.
constexpr const char* ISOLATION =
    "set -e; ip link add lan type veth peer name other; ip address add 192.0.2.1/24 dev lan;"
    "for link in lo lan other; do ip link set $link up; done; ip route add default dev lan; exec \"$@\"";
constexpr uint16_t SERVER_PORT = 27962;

// Plays the server for one exchange. Four marker bytes precede the text in both directions, and
// the zeroed storage ends the request for the comparison.
void Answer(const Socket& server) {
    std::vector<uint8_t> storage(MAX_PACKETLEN);
    socketAddress_t from;
    const int length = server.ReceiveFrom(storage, from);
    ASSERT_GT(length, 4);
    EXPECT_STREQ(Bytes_AsText(std::span{storage}.subspan(4, length - 4)).data(), "getinfo xxx");

    std::vector<uint8_t> answer;
    Bytes_AppendRecord(answer, OUT_OF_BAND_MARKER);
    Bytes_Append(answer, Bytes_OfText("infoResponse\n\\protocol\\71\\hostname\\next door"));
    answer.push_back('\0');
    server.SendTo(answer, from);
}

}  // namespace

TEST(LanScan, FindsAServerThatAnswersTheBroadcast) {
    // The outer run only starts this binary again with the variable set; the inner run finds it
    // and goes on to the sockets.
    if (!std::getenv(INSIDE)) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The word sh after the script becomes its $0, so "$@" starts at the test binary.
        const std::string line = std::string{"env "} + INSIDE + "=1 unshare --map-root-user --net sh -c '" + ISOLATION +
                                 "' sh '" + self + "' --gtest_filter=LanScan.*";
        ASSERT_EQ(std::system(line.c_str()), 0);
        return;
    }

    TestClient client{"+set net_ip 0.0.0.0 +set net_port 27970 +set net_enabled 1"};
    net_hooks.clientPacket = CL_PacketEvent;
    NET_Init();

    const Socket server{FAMILY_IP, SOCKET_DATAGRAM};
    ASSERT_TRUE(server.Bind({.family = FAMILY_IP, .port = Endian_Swap16(SERVER_PORT)}) && server.SetReceiveTimeout(10));
    Test_Run("localservers");
    Answer(server);

    // The answer is taken in during NET_Sleep, and the loop gives up after 100 waits.
    for (int wait = 0; wait < 100 && cl_browser.localCount == 0; ++wait) NET_Sleep(100'000);
    ASSERT_EQ(cl_browser.localCount, 1);
    EXPECT_STREQ(NET_AdrToStringWithPort(cl_browser.local[0].address), "192.0.2.1:27962");
    EXPECT_EQ(cl_browser.local[0].ping, PING_NOT_ASKED);

    // The hooks are global and would otherwise outlive this client.
    NET_Config(false);
    net_hooks = {};
}
