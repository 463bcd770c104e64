/*
 * Wraps the system's sockets and name lookups, so that callers deal only in socketAddress_t and a
 * Socket that closes itself. ToNative converts an address on its way to a bind, connect, send or
 * format call, and FromNative converts what the system gives back. The constructor and the name
 * functions start the socket library before they call the system. Socket operations then use the
 * stored handle and report failure as false, -1 or an address of FAMILY_ANY.
 */
#include "platform/socket.h"

#include "base/bytes.h"
#include "platform/shared/system/socket_native.h"

namespace {

constexpr size_t HOST_NAME_SIZE = 256;

// Room for an address of either family. The length starts as the whole storage because getsockname
// and recvfrom read it as the room they have and overwrite it with the size they used.
struct nativeAddress_t {
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }

    sockaddr_storage storage = {};
    socklen_t length = sizeof storage;
};

int NativeFamily(socketFamily_t family) {
    if (family == FAMILY_ANY) return AF_UNSPEC;
    return family == FAMILY_IP ? AF_INET : AF_INET6;
}

// FAMILY_ANY leaves the storage zeroed and the length whole; for the other two families the length
// shrinks to that of their structure.
nativeAddress_t ToNative(const socketAddress_t& address) {
    nativeAddress_t native;
    if (address.family == FAMILY_IP) {
        sockaddr_in ip = {};
        ip.sin_family = AF_INET;
        // The port is held in network order already, so it is copied without htons: port 80 is the
        // bytes 0 and 80.
        ip.sin_port = address.port;
        ip.sin_addr = Bytes_Load<in_addr>(address.ip.data());
        Bytes_Store(&native.storage, ip);
        native.length = sizeof ip;
    } else if (address.family == FAMILY_IP6) {
        sockaddr_in6 ip6 = {};
        ip6.sin6_family = AF_INET6;
        ip6.sin6_port = address.port;
        ip6.sin6_addr = Bytes_Load<in6_addr>(address.ip.data());
        ip6.sin6_scope_id = address.scope;
        Bytes_Store(&native.storage, ip6);
        native.length = sizeof ip6;
    }
    return native;
}

// A family other than the two yields the default address, whose FAMILY_ANY tells callers that
// nothing usable came back. Storage that is still zeroed after a failed call ends up here as well.
socketAddress_t FromNative(const sockaddr* native) {
    socketAddress_t address;
    if (native->sa_family == AF_INET) {
        const auto ip = Bytes_Load<sockaddr_in>(native);
        address = {.family = FAMILY_IP, .port = ip.sin_port};
        Bytes_Store(address.ip.data(), ip.sin_addr);
    } else if (native->sa_family == AF_INET6) {
        const auto ip6 = Bytes_Load<sockaddr_in6>(native);
        address = {.family = FAMILY_IP6, .port = ip6.sin6_port, .scope = static_cast<uint32_t>(ip6.sin6_scope_id)};
        Bytes_Store(address.ip.data(), ip6.sin6_addr);
    }
    return address;
}

nativeSocket_t Native(intptr_t handle) {
    return static_cast<nativeSocket_t>(handle);
}

template <class T>
bool SetOption(intptr_t handle, int level, int option, const T& value) {
    return setsockopt(Native(handle), level, option, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

char* Chars(std::span<uint8_t> buffer) {
    return reinterpret_cast<char*>(buffer.data());
}

}  // namespace

Socket::Socket(socketFamily_t family, socketKind_t kind) {
    Sys_StartSockets();
    const int type = kind == SOCKET_DATAGRAM ? SOCK_DGRAM : SOCK_STREAM;
    // A failed call gives -1, or INVALID_SOCKET, which becomes -1 in the cast. Both equal CLOSED,
    // so the object then tests false and its destructor closes nothing.
    handle_ = static_cast<intptr_t>(socket(NativeFamily(family), type | NATIVE_SOCKET_FLAGS, 0));
}

Socket& Socket::operator=(Socket&& other) noexcept {
    // The temporary empties the other socket, then leaves with the handle held here before and
    // closes it. Moving a socket onto itself takes the handle out and swaps it back in.
    Socket taken{std::move(other)};
    std::swap(handle_, taken.handle_);
    return *this;
}

Socket::~Socket() {
    if (*this) Sys_CloseNativeSocket(Native(handle_));
}

bool Socket::AllowBroadcast() const {
    return SetOption(handle_, SOL_SOCKET, SO_BROADCAST, 1);
}

bool Socket::RefuseMappedIP() const {
    return SetOption(handle_, IPPROTO_IPV6, IPV6_V6ONLY, 1);
}

bool Socket::SetMulticastInterface(uint32_t interfaceIndex) const {
    return SetOption(handle_, IPPROTO_IPV6, IPV6_MULTICAST_IF, interfaceIndex);
}

bool Socket::SetMembership(const socketAddress_t& group, uint32_t interfaceIndex, bool member) const {
    ipv6_mreq request = {};
    request.ipv6mr_multiaddr = Bytes_Load<in6_addr>(group.ip.data());
    request.ipv6mr_interface = interfaceIndex;
    return SetOption(handle_, IPPROTO_IPV6, member ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, request);
}

bool Socket::Bind(const socketAddress_t& address) const {
    nativeAddress_t native = ToNative(address);
    return bind(Native(handle_), native.Get(), native.length) == 0;
}

socketAddress_t Socket::BoundAddress() const {
    nativeAddress_t native;
    getsockname(Native(handle_), native.Get(), &native.length);
    return FromNative(native.Get());
}

int Socket::SendTo(std::span<const uint8_t> bytes, const socketAddress_t& to) const {
    nativeAddress_t native = ToNative(to);
    return static_cast<int>(sendto(Native(handle_), Bytes_AsText(bytes).data(), static_cast<int>(bytes.size()),
                                   NATIVE_SEND_FLAGS, native.Get(), native.length));
}

int Socket::ReceiveFrom(std::span<uint8_t> buffer, socketAddress_t& from) const {
    nativeAddress_t native;
    const auto length =
        recvfrom(Native(handle_), Chars(buffer), static_cast<int>(buffer.size()), 0, native.Get(), &native.length);
    // Written on failure too, so a caller must look at the returned length before it uses the
    // sender.
    from = FromNative(native.Get());
    return static_cast<int>(length);
}

bool Socket::Connect(const socketAddress_t& address) const {
    nativeAddress_t native = ToNative(address);
    return connect(Native(handle_), native.Get(), native.length) == 0;
}

int Socket::Send(std::span<const uint8_t> bytes) const {
    return static_cast<int>(
        send(Native(handle_), Bytes_AsText(bytes).data(), static_cast<int>(bytes.size()), NATIVE_SEND_FLAGS));
}

int Socket::Receive(std::span<uint8_t> buffer) const {
    return static_cast<int>(recv(Native(handle_), Chars(buffer), static_cast<int>(buffer.size()), 0));
}

resolution_t Sys_ResolveHost(const char* host, socketFamily_t family) {
    Sys_StartSockets();
    addrinfo hints = {};
    hints.ai_family = NativeFamily(family);
    // One socket type is named because getaddrinfo may otherwise repeat an address for each type
    // it supports.
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo* first = nullptr;
    if (const int code = getaddrinfo(host, nullptr, &hints, &first); code != 0)
        return {.failed = true, .unknownHost = code == EAI_NONAME, .error = gai_strerror(code)};

    resolution_t resolution;
    for (const addrinfo* entry = first; entry; entry = entry->ai_next) {
        const socketAddress_t address = FromNative(entry->ai_addr);
        if (address.family != FAMILY_ANY) resolution.addresses.push_back(address);
    }
    freeaddrinfo(first);
    return resolution;
}

std::string Sys_FormatHost(const socketAddress_t& address) {
    Sys_StartSockets();
    nativeAddress_t native = ToNative(address);
    char text[HOST_NAME_SIZE];
    return getnameinfo(native.Get(), native.length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 ? text : "";
}

std::string Sys_HostName() {
    Sys_StartSockets();
    // The zeroed last byte lies outside the size given to the system, so a name cut to 255
    // characters is still terminated.
    char name[HOST_NAME_SIZE] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}
