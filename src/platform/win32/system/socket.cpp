/*
 * Wraps the Winsock calls for start-up, closing, socket options, error translation and waiting.
 * Failures of the socket calls travel through the thread's last Winsock error, which
 * Sys_SocketError and Sys_SocketErrorName read, so these must run before another socket call
 * replaces it. Closing a socket and the sleep after a failed wait put that error back for the same
 * reason. Winsock must have been started with Sys_StartSockets before the rest can work.
 */
#include "platform/socket.h"

#include "base/text.h"
#include "platform/shared/system/socket_native.h"

namespace {

constexpr int MICROSECONDS_PER_MILLISECOND = 1'000;
constexpr int MICROSECONDS_PER_SECOND = 1'000'000;

// The division drops the remainder: 16,700 becomes 16 ms, and anything below 1,000 becomes
// Sleep(0), which only gives up the rest of the time slice.
void SleepMicroseconds(int microseconds) {
    Sleep(static_cast<DWORD>(microseconds / MICROSECONDS_PER_MILLISECOND));
}

struct errorName_t {
    int code;
    const char* name;
};

constexpr errorName_t ERROR_NAMES[] = {
    {WSAEINTR, "WSAEINTR"},
    {WSAEBADF, "WSAEBADF"},
    {WSAEACCES, "WSAEACCES"},
    {WSAEFAULT, "WSAEFAULT"},
    {WSAEINVAL, "WSAEINVAL"},
    {WSAEMFILE, "WSAEMFILE"},
    {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {WSAEINPROGRESS, "WSAEINPROGRESS"},
    {WSAEALREADY, "WSAEALREADY"},
    {WSAENOTSOCK, "WSAENOTSOCK"},
    {WSAEDESTADDRREQ, "WSAEDESTADDRREQ"},
    {WSAEMSGSIZE, "WSAEMSGSIZE"},
    {WSAEPROTOTYPE, "WSAEPROTOTYPE"},
    {WSAENOPROTOOPT, "WSAENOPROTOOPT"},
    {WSAEPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
    {WSAESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"},
    {WSAEOPNOTSUPP, "WSAEOPNOTSUPP"},
    {WSAEPFNOSUPPORT, "WSAEPFNOSUPPORT"},
    {WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {WSAEADDRINUSE, "WSAEADDRINUSE"},
    {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {WSAENETDOWN, "WSAENETDOWN"},
    {WSAENETUNREACH, "WSAENETUNREACH"},
    {WSAENETRESET, "WSAENETRESET"},
    {WSAECONNABORTED, "WSWSAECONNABORTEDAEINTR"},
    {WSAECONNRESET, "WSAECONNRESET"},
    {WSAENOBUFS, "WSAENOBUFS"},
    {WSAEISCONN, "WSAEISCONN"},
    {WSAENOTCONN, "WSAENOTCONN"},
    {WSAESHUTDOWN, "WSAESHUTDOWN"},
    {WSAETOOMANYREFS, "WSAETOOMANYREFS"},
    {WSAETIMEDOUT, "WSAETIMEDOUT"},
    {WSAECONNREFUSED, "WSAECONNREFUSED"},
    {WSAELOOP, "WSAELOOP"},
    {WSAENAMETOOLONG, "WSAENAMETOOLONG"},
    {WSAEHOSTDOWN, "WSAEHOSTDOWN"},
    {WSASYSNOTREADY, "WSASYSNOTREADY"},
    {WSAVERNOTSUPPORTED, "WSAVERNOTSUPPORTED"},
    {WSANOTINITIALISED, "WSANOTINITIALISED"},
    {WSAEDISCON, "WSAEDISCON"},
    {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND"},
    {WSATRY_AGAIN, "WSATRY_AGAIN"},
    {WSANO_RECOVERY, "WSANO_RECOVERY"},
    {WSANO_DATA, "WSANO_DATA"},
};

bool waitsRefused = false;

}  // namespace

socketError_t Sys_SocketError() {
    switch (WSAGetLastError()) {
    case WSAEWOULDBLOCK: return SOCKERR_WOULD_BLOCK;
    case WSAECONNRESET: return SOCKERR_RESET;
    case WSAEAFNOSUPPORT: return SOCKERR_NO_FAMILY;
    case WSAEADDRNOTAVAIL: return SOCKERR_NO_ADDRESS;
    default: return SOCKERR_OTHER;
    }
}

// Searches the table for the last error. A code without an entry is still reported by its number.
std::string Sys_SocketErrorName() {
    const int code = WSAGetLastError();
    for (const errorName_t& error : ERROR_NAMES)
        if (error.code == code) return error.name;
    return code == 0 ? "NO ERROR" : Str_Format("error %i", code);
}

int Sys_StartSockets() {
    // The static runs WSAStartup on the first call alone; later calls get the same result, even if
    // it was a failure.
    static const int result = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 0), &data);
    }();
    return result;
}

void Sys_CloseNativeSocket(nativeSocket_t socket) {
    // closesocket may set an error of its own, which would hide the failure that led to the close.
    const int error = WSAGetLastError();
    closesocket(socket);
    WSASetLastError(error);
}

bool Socket::SetNonBlocking() const {
    u_long on = 1;
    return ioctlsocket(static_cast<SOCKET>(handle_), FIONBIO, &on) == 0;
}

bool Socket::SetReceiveTimeout(int seconds) const {
    // Winsock takes this timeout as a DWORD of milliseconds, not as a timeval: 5 becomes 5000.
    // Zero means no limit.
    const DWORD milliseconds = seconds * 1000;
    return setsockopt(static_cast<SOCKET>(handle_), SOL_SOCKET, SO_RCVTIMEO,
                      reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds) == 0;
}

// select is the only way of waiting here: there is no other to try first.
void Sys_RefuseSocketWaits(bool, bool every) {
    waitsRefused = every;
}

// Bit i of the result stands for sockets[i]. Sockets that are not open are skipped but keep their
// position: if the first is closed and only the third can be read, the result is 1 << 2, or 4.
// Zero means that nothing became readable, nullopt that the wait failed. Positions must stay below
// the 32 bits of the result.
std::optional<unsigned> Sys_WaitForSockets(std::span<const Socket* const> sockets, int microseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    for (const Socket* socket : sockets)
        if (*socket) FD_SET(static_cast<SOCKET>(socket->Handle()), &readable);

    // select refuses an empty set.
    if (readable.fd_count == 0) {
        SleepMicroseconds(microseconds);
        return 0;
    }

    // A timeval wants the parts apart: 2,500,000 becomes 2 seconds and 500,000 microseconds.
    timeval timeout = {.tv_sec = microseconds / MICROSECONDS_PER_SECOND,
                       .tv_usec = microseconds % MICROSECONDS_PER_SECOND};
    // A refused wait takes the path of a failed select, so it needs an error for the caller to
    // read.
    if (waitsRefused) WSASetLastError(WSAEACCES);
    if (waitsRefused || select(0, &readable, nullptr, nullptr, &timeout) == SOCKET_ERROR) {
        // A wait that fails at once must not leave its caller to spin.
        const int error = WSAGetLastError();
        SleepMicroseconds(microseconds);
        WSASetLastError(error);
        return std::nullopt;
    }

    unsigned ready = 0;
    // select has left only the ready sockets in the set.
    for (size_t i = 0; i < sockets.size(); ++i)
        if (*sockets[i] && FD_ISSET(static_cast<SOCKET>(sockets[i]->Handle()), &readable)) ready |= 1u << i;
    return ready;
}
