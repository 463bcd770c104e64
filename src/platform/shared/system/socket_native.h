// The system's own socket interface, and the few places where the two targets differ in it.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

using nativeSocket_t = SOCKET;
constexpr int NATIVE_SEND_FLAGS = 0;
constexpr int NATIVE_SOCKET_FLAGS = 0;
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using nativeSocket_t = int;
constexpr int NATIVE_SEND_FLAGS = MSG_NOSIGNAL;
constexpr int NATIVE_SOCKET_FLAGS = SOCK_CLOEXEC;
#endif

// Leaves the last error as it was.
void Sys_CloseNativeSocket(nativeSocket_t socket);
