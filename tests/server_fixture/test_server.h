// A dedicated server on the map "stage", with a wire and a clock of the test's own, and clients to talk to it.
#pragma once

#include <deque>
#include <functional>
#include <random>

#include "server_fixture/stage.h"
#include "server_fixture/test_peer.h"
#include "support/test_core.h"

// An address that is not on the LAN.
netadr_t Test_Address(int host, uint16_t port = 1000);

class TestServer {
public:
    // Nothing runs before Start, so files and variables can be put in place.
    explicit TestServer(int slots = 4);
    ~TestServer();

    void Start();

    // Runs the console lines in a frame of their own, and returns what they printed.
    std::string Console(std::string_view lines);

    // Frames of 8 ms, after each of which the packets are delivered and every peer sends one.
    void Tick(int frames = 1);

    // False when the condition does not come true within a minute of the server's time.
    bool TickUntil(const std::function<bool()>& condition);

    // Lets time pass for the rate limits alone. The clock wraps, as the engine's do after 24.8 days.
    void Wait(int msec);

    // Sets the clock this far short of its wrap, so that what follows runs across it.
    void WindClockToWrap(int msecBefore);

    // Hands the server a datagram, and returns the texts of its connectionless answers, joined.
    std::string Inject(const netadr_t& from, std::span<const uint8_t> packet);
    std::string Ask(const netadr_t& from, std::string_view request);
    std::string AskToConnect(const netadr_t& from, std::string_view userinfo);

    // The server's answer to a connection request with a fresh challenge and these further keys.
    std::string Connect(const netadr_t& from, std::string_view keys = "\\name\\Ann", int protocol = PROTOCOL_CURRENT);

    // A connected peer that has yet to send anything; and one that has entered the world.
    TestPeer& AddPeer(std::string_view keys = "\\name\\Ann", int protocol = PROTOCOL_CURRENT);
    TestPeer& AddPlayer(std::string_view keys = "\\name\\Ann", int protocol = PROTOCOL_CURRENT);

    TestCore core{"+set dedicated 1 +set sv_pure 0"};
    std::deque<TestPeer> peers;

    // Of the packets between server and peers, this share is lost, and as many again are late or come twice.
    int troublePercent = 0;

    // The connectionless texts that the server has sent of its own accord.
    std::vector<std::pair<netadr_t, std::string>> announcements;

private:
    void Deliver();

    std::mt19937 random_{1};
};
