#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/linux/system/socket_wait.h"
#include "platform/socket.h"
#include "platform/system.h"

namespace {

constexpr int SHORT_WAIT = 20'000;    // microseconds that a wait must sit out
constexpr int LONG_WAIT = 5'000'000;  // what none of these may need

// How long the call took.
int64_t Microseconds(const auto& call) {
    const int64_t start = Com_Microseconds();
    call();
    return Com_Microseconds() - start;
}

class ConsoleWatch : public testing::Test {
protected:
    ConsoleWatch() {
        EXPECT_EQ(pipe(ends_.data()), 0);
        Sys_WatchConsoleInput(ends_[0]);
    }
    ~ConsoleWatch() override {
        Sys_WatchConsoleInput(-1);
        Sys_StopAwaiting(ends_[0]);
        for (const int end : ends_) close(end);
    }

    void Type(const char* text) const { ASSERT_EQ(write(ends_[1], text, strlen(text)), strlen(text)); }
    void WatchAgain() const { Sys_WatchConsoleInput(ends_[0]); }

    static unsigned Wait(int microseconds) { return Sys_WaitForSockets({}, microseconds).value_or(~0u); }

private:
    std::array<int, 2> ends_ = {-1, -1};
};

TEST_F(ConsoleWatch, TypingEndsAWaitOnceAndIsNeverTakenForQuiet) {
    EXPECT_GE(Microseconds([] { EXPECT_EQ(Wait(SHORT_WAIT), 0u); }), SHORT_WAIT);

    Type("status\n");
    EXPECT_LT(Microseconds([] { EXPECT_EQ(Wait(LONG_WAIT), 0u); }), LONG_WAIT);
    EXPECT_FALSE(Sys_ConsoleInputQuiet());

    // Until it is read and watched again, what waits there does not wake anybody.
    EXPECT_GE(Microseconds([] { EXPECT_EQ(Wait(SHORT_WAIT), 0u); }), SHORT_WAIT);
    EXPECT_FALSE(Sys_ConsoleInputQuiet());
    WatchAgain();
    EXPECT_LT(Microseconds([] { Wait(LONG_WAIT); }), LONG_WAIT);
}

socketAddress_t Loopback() {
    return {.family = FAMILY_IP, .ip = {127, 0, 0, 1}};
}

// The kernel keeps the awaited sockets from one wait to the next; a new socket that gets the number of a closed one
// must not be taken for it.
TEST(SocketWait, ASocketInTheNumberOfAClosedOneIsAwaited) {
    const Socket sender{FAMILY_IP, SOCKET_DATAGRAM};
    Socket first{FAMILY_IP, SOCKET_DATAGRAM};
    ASSERT_TRUE(first.Bind(Loopback()));
    const Socket* const firstSet[] = {&first};
    EXPECT_EQ(Sys_WaitForSockets(firstSet, SHORT_WAIT), 0u);

    const intptr_t number = first.Handle();
    first = {};
    Socket second{FAMILY_IP, SOCKET_DATAGRAM};
    ASSERT_EQ(second.Handle(), number);
    ASSERT_TRUE(second.Bind(Loopback()) && second.SetNonBlocking());

    const std::array<uint8_t, 4> datagram = {1, 2, 3, 4};
    ASSERT_EQ(sender.SendTo(datagram, second.BoundAddress()), 4);
    const Socket* const secondSet[] = {&sender, &second};
    EXPECT_EQ(Sys_WaitForSockets(secondSet, LONG_WAIT), 2u);
}

// Deliberate, see docs/choices.md: the set's wait gives way on any error but a signal.
// Container runtimes whose filters of system calls predate the set's wait answer EPERM for it, not ENOSYS.
TEST(SocketWait, AWaitThatIsRefusedFallsBackAndOneThatFailsStillSleeps) {
    const Socket sender{FAMILY_IP, SOCKET_DATAGRAM};
    Socket receiver{FAMILY_IP, SOCKET_DATAGRAM};
    ASSERT_TRUE(receiver.Bind(Loopback()) && receiver.SetNonBlocking());
    const Socket* const awaited[] = {&receiver};

    Sys_RefuseSocketWaits(true, false);
    EXPECT_GE(Microseconds([&] { EXPECT_EQ(Sys_WaitForSockets(awaited, SHORT_WAIT), 0u); }), SHORT_WAIT);
    const std::array<uint8_t, 4> datagram = {1, 2, 3, 4};
    ASSERT_EQ(sender.SendTo(datagram, receiver.BoundAddress()), 4);
    EXPECT_EQ(Sys_WaitForSockets(awaited, LONG_WAIT), 1u);

    Sys_RefuseSocketWaits(true, true);
    EXPECT_GE(Microseconds([&] { EXPECT_EQ(Sys_WaitForSockets(awaited, SHORT_WAIT), std::nullopt); }), SHORT_WAIT);
    Sys_RefuseSocketWaits(false, false);
    EXPECT_EQ(Sys_WaitForSockets(awaited, LONG_WAIT), 1u);
}

TEST(MillisecondClock, AWaitOfTheMicrosecondsUntilATimeReachesIt) {
    for (const int ahead : {0, 1, 3}) {
        const int target = Sys_Milliseconds() + ahead;
        const int64_t microseconds = Sys_MicrosecondsUntil(target);
        EXPECT_LE(microseconds, ahead * 1000) << ahead;

        const timespec wait = {.tv_sec = 0, .tv_nsec = std::max<int64_t>(microseconds, 0) * 1000};
        nanosleep(&wait, nullptr);
        EXPECT_GE(Sys_Milliseconds() - target, 0) << ahead;
    }
    EXPECT_LT(Sys_MicrosecondsUntil(Sys_Milliseconds() - 1), 0);
}

}  // namespace
