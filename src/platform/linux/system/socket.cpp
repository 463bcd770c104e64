/*
 * Gives the portable socket layer its Linux side: errno translated into the shared error codes,
 * and the descriptor calls that differ between systems.
 */
#include "platform/socket.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/system/socket_wait.h"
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
    // Sys_SocketError reads errno, so a caller can close a socket first and still ask why it
    // failed.
    const int error = errno;
    Sys_StopAwaiting(socket);
    close(socket);
    errno = error;
}

bool Socket::SetNonBlocking() const {
    return fcntl(static_cast<int>(handle_), F_SETFL, O_NONBLOCK) == 0;
}

bool Socket::SetReceiveTimeout(int seconds) const {
    // Zero seconds means no limit. When the time runs out, the receive fails with EAGAIN, which
    // Sys_SocketError reports as SOCKERR_WOULD_BLOCK.
    const timeval timeout = {.tv_sec = seconds, .tv_usec = 0};
    return setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}
