// The operating system's sockets and name service. These call nothing but base/.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

enum socketFamily_t { FAMILY_ANY, FAMILY_IP, FAMILY_IP6 };

enum socketKind_t { SOCKET_DATAGRAM, SOCKET_STREAM };

struct socketAddress_t {
    socketFamily_t family = FAMILY_ANY;
    std::array<uint8_t, 16> ip = {};  // IPv4 uses the first four
    uint16_t port = 0;                // big-endian
    uint32_t scope = 0;

    bool operator==(const socketAddress_t&) const = default;
};

// The failures that callers tell apart.
enum socketError_t { SOCKERR_OTHER, SOCKERR_WOULD_BLOCK, SOCKERR_RESET, SOCKERR_NO_FAMILY, SOCKERR_NO_ADDRESS };

// Why the last operation failed, and the system's name for that.
socketError_t Sys_SocketError();
std::string Sys_SocketErrorName();

// Starts the system's socket library, once. Returns 0, or the system's code for why it cannot.
int Sys_StartSockets();

// Owns a socket. Operations tell whether they succeeded; those that move bytes give their number, or -1.
class Socket {
public:
    Socket() = default;
    Socket(socketFamily_t family, socketKind_t kind);
    Socket(Socket&& other) noexcept : handle_{std::exchange(other.handle_, CLOSED)} {}
    Socket& operator=(Socket&& other) noexcept;
    ~Socket();

    explicit operator bool() const { return handle_ != CLOSED; }
    intptr_t Handle() const { return handle_; }

    bool SetNonBlocking() const;
    bool SetReceiveTimeout(int seconds) const;
    bool AllowBroadcast() const;
    bool RefuseMappedIP() const;  // an IPv6 socket then leaves IPv4 to another
    bool SetMulticastInterface(uint32_t interfaceIndex) const;
    bool SetMembership(const socketAddress_t& group, uint32_t interfaceIndex, bool member) const;

    bool Bind(const socketAddress_t& address) const;
    socketAddress_t BoundAddress() const;

    int SendTo(std::span<const uint8_t> bytes, const socketAddress_t& to) const;
    int ReceiveFrom(std::span<uint8_t> buffer, socketAddress_t& from) const;

    bool Connect(const socketAddress_t& address) const;
    int Send(std::span<const uint8_t> bytes) const;
    int Receive(std::span<uint8_t> buffer) const;

private:
    static constexpr intptr_t CLOSED = -1;
    intptr_t handle_ = CLOSED;
};

constexpr size_t MAX_AWAITED_SOCKETS = 4;

// Waits until a socket can be read; closed ones do not count, and without an open one it only sleeps. Bit i of the
// result stands for sockets[i]. None when the wait failed, after sleeping the time all the same.
std::optional<unsigned> Sys_WaitForSockets(std::span<const Socket* const> sockets, int microseconds);

// Makes the waits refused, as a filter of system calls may refuse them: where the host has a way of waiting that it
// tries first, that one; with `every`, every way. Neither lets them through again.
void Sys_RefuseSocketWaits(bool firstChoice, bool every);

struct resolution_t {
    std::vector<socketAddress_t> addresses;  // in the system's order, with port 0
    bool failed = false;
    bool unknownHost = false;
    std::string error;  // the system's words
};

// Looks a name or a numeric address up, which may block.
resolution_t Sys_ResolveHost(const char* host, socketFamily_t family);

// The numeric form, without the port; empty on failure.
std::string Sys_FormatHost(const socketAddress_t& address);

// Empty on failure.
std::string Sys_HostName();
