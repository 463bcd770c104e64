#include "platform/socket.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/shared/system/socket_native.h"

socketError_t Sys_SocketError() {
    switch (errno) {
    case EAGAIN: return SOCKERR_WOULD_BLOCK;
    case ECONNRESET:
    case ECONNREFUSED: return SOCKERR_RESET;
    case EAFNOSUPPORT: return SOCKERR_NO_FAMILY;
    case EADDRNOTAVAIL: return SOCKERR_NO_ADDRESS;
    default: return SOCKERR_OTHER;
    }
}

std::string Sys_SocketErrorName() {
    return std::strerror(errno);
}

int Sys_StartSockets() {
    return 0;
}

void Sys_CloseNativeSocket(nativeSocket_t socket) {
    const int error = errno;
    close(socket);
    errno = error;
}

bool Socket::SetNonBlocking() const {
    return fcntl(static_cast<int>(handle_), F_SETFL, O_NONBLOCK) == 0;
}

bool Socket::SetReceiveTimeout(int seconds) const {
    const timeval timeout = {.tv_sec = seconds, .tv_usec = 0};
    return setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

std::optional<unsigned> Sys_WaitForSockets(std::span<const Socket* const> sockets, int microseconds) {
    // A closed socket's handle is negative, which ppoll passes over.
    std::array<pollfd, MAX_AWAITED_SOCKETS> polled = {};
    for (size_t i = 0; i < sockets.size(); ++i) polled[i] = {static_cast<int>(sockets[i]->Handle()), POLLIN, 0};

    const timespec timeout = {.tv_sec = microseconds / 1'000'000, .tv_nsec = microseconds % 1'000'000 * 1000L};
    if (ppoll(polled.data(), sockets.size(), &timeout, nullptr) < 0 && errno != EINTR) return std::nullopt;

    unsigned ready = 0;
    for (size_t i = 0; i < sockets.size(); ++i)
        if (polled[i].revents != 0) ready |= 1u << i;
    return ready;
}
