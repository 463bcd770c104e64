#include "platform/linux/system/socket_wait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/socket.h"
#include "platform/system.h"

namespace {

constexpr int NONE = -1;
constexpr size_t MAX_AWAITED = MAX_AWAITED_SOCKETS + 1;  // the console comes last

using descriptors_t = std::array<int, MAX_AWAITED>;

// Long enough for the work between one frame's wait and the next.
constexpr int64_t QUIET_MICROSECONDS = 2000;
constexpr int64_t NEVER = INT64_MIN;

struct {
    int descriptor = NONE;
    int64_t quietAt = NEVER;
} console;

// What a filter of system calls would make each way of waiting answer; 0 lets it through.
struct {
    int inSet = 0;
    int oneByOne = 0;
} refusals;

bool IsRefused(int error) {
    if (error == 0) return false;
    errno = error;
    return true;
}

// The descriptors stay in one kernel set from one wait to the next, so that a wait does not make the kernel look at
// each of them anew as it begins and as it wakes. Where the set cannot be had, or refuses a descriptor, as it does
// a plain file on standard input, the wait falls back to asking for the descriptors one by one.
struct {
    int set = NONE;
    bool unavailable = false;
    descriptors_t members = [] {
        descriptors_t none;
        none.fill(NONE);
        return none;
    }();
} kernelSet;

bool Contains(std::span<const int> descriptors, int descriptor) {
    return std::ranges::find(descriptors, descriptor) != descriptors.end();
}

void Leave(int& member) {
    epoll_ctl(kernelSet.set, EPOLL_CTL_DEL, member, nullptr);
    member = NONE;
}

// False when the set holds not all of them.
bool FollowInSet(std::span<const int> wanted) {
    if (kernelSet.unavailable) return false;
    if (kernelSet.set == NONE) kernelSet.set = epoll_create1(EPOLL_CLOEXEC);
    if (kernelSet.set == NONE) {
        kernelSet.unavailable = true;
        return false;
    }

    for (int& member : kernelSet.members)
        if (member != NONE && !Contains(wanted, member)) Leave(member);
    for (const int descriptor : wanted) {
        if (descriptor == NONE || Contains(kernelSet.members, descriptor)) continue;
        epoll_event event = {.events = EPOLLIN, .data = {.fd = descriptor}};
        if (epoll_ctl(kernelSet.set, EPOLL_CTL_ADD, descriptor, &event) != 0) return false;
        *std::ranges::find(kernelSet.members, NONE) = descriptor;
    }
    return true;
}

timespec Timeout(int microseconds) {
    return {.tv_sec = microseconds / 1'000'000, .tv_nsec = microseconds % 1'000'000 * 1000L};
}

// Bit i of the result stands for wanted[i].
unsigned Readiness(std::span<const int> wanted, std::span<const epoll_event> events) {
    unsigned ready = 0;
    for (const epoll_event& event : events)
        for (size_t i = 0; i < wanted.size(); ++i)
            if (wanted[i] == event.data.fd) ready |= 1u << i;
    return ready;
}

std::optional<unsigned> WaitInSet(std::span<const int> wanted, int microseconds) {
    std::array<epoll_event, MAX_AWAITED> events;
    const timespec timeout = Timeout(microseconds);
    if (IsRefused(refusals.inSet)) return std::nullopt;
    const int count = epoll_pwait2(kernelSet.set, events.data(), static_cast<int>(events.size()), &timeout, nullptr);
    if (count < 0) return std::nullopt;
    return Readiness(wanted, std::span{events}.first(count));
}

// A negative descriptor is passed over.
std::optional<unsigned> WaitOneByOne(std::span<const int> wanted, int microseconds) {
    std::array<pollfd, MAX_AWAITED> polled = {};
    for (size_t i = 0; i < wanted.size(); ++i) polled[i] = {wanted[i], POLLIN, 0};

    const timespec timeout = Timeout(microseconds);
    if (IsRefused(refusals.oneByOne)) return std::nullopt;
    if (ppoll(polled.data(), wanted.size(), &timeout, nullptr) < 0) return std::nullopt;

    unsigned ready = 0;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (polled[i].revents != 0) ready |= 1u << i;
    return ready;
}

// None when the wait failed, with errno saying why. An old kernel answers ENOSYS for the set's wait, and a filter of
// system calls made for one EPERM or anything else: whatever it is, the other way may still work.
std::optional<unsigned> Wait(std::span<const int> wanted, int microseconds) {
    if (FollowInSet(wanted)) {
        const auto ready = WaitInSet(wanted, microseconds);
        if (ready || errno == EINTR) return ready;
        kernelSet.unavailable = true;
    }
    return WaitOneByOne(wanted, microseconds);
}

// A wait that fails at once must not leave its caller to spin.
void SitOut(int microseconds) {
    const int error = errno;
    const timespec timeout = Timeout(microseconds);
    nanosleep(&timeout, nullptr);
    errno = error;
}

}  // namespace

void Sys_WatchConsoleInput(int descriptor) {
    console.descriptor = descriptor;
}

bool Sys_ConsoleInputQuiet() {
    return console.quietAt != NEVER && Com_Microseconds() - console.quietAt < QUIET_MICROSECONDS;
}

void Sys_StopAwaiting(int descriptor) {
    for (int& member : kernelSet.members)
        if (member == descriptor) Leave(member);
}

std::optional<unsigned> Sys_WaitForSockets(std::span<const Socket* const> sockets, int microseconds) {
    descriptors_t wanted;
    const size_t consoleIndex = sockets.size();
    for (size_t i = 0; i < sockets.size(); ++i) wanted[i] = static_cast<int>(sockets[i]->Handle());
    wanted[consoleIndex] = console.descriptor;

    const auto ready = Wait(std::span{wanted}.first(consoleIndex + 1), microseconds);
    if (!ready && errno == EINTR) return 0;  // a signal asks to quit
    if (!ready) {
        SitOut(microseconds);
        return std::nullopt;
    }

    if (console.descriptor != NONE) {
        const bool typed = (*ready & 1u << consoleIndex) != 0;
        console.quietAt = typed ? NEVER : Com_Microseconds();
        if (typed) console.descriptor = NONE;
    }
    return *ready & ~(1u << consoleIndex);
}

void Sys_RefuseSocketWaits(bool firstChoice, bool every) {
    refusals = {.inSet = firstChoice || every ? EPERM : 0, .oneByOne = every ? EPERM : 0};
    if (!firstChoice && !every) kernelSet.unavailable = false;
}
