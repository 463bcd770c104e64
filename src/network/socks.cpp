/*
 * Negotiates a UDP relay with a SOCKS5 server over TCP, then wraps and unwraps the datagrams that
 * pass through it. NET_OpenSocks runs the steps in fixed order: connect, agree on a login method,
 * send the password if asked, request the relay. Each step after the connection is one Exchange,
 * and the first failure ends the attempt and closes the connection. Afterwards the control
 * connection is only held open, while the packets travel over the caller's own UDP socket.
 */
#include "network/socks.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/print.h"

namespace {

constexpr const char* CALLER = "NET_OpenSocks";
constexpr int REPLY_TIMEOUT_SECONDS = 10;
constexpr size_t MAX_REPLY = 64;
constexpr size_t MAX_CREDENTIAL = 255;
constexpr size_t MAX_RELAYED_PACKET = 2000;

constexpr uint8_t SOCKS_VERSION = 5;
constexpr uint8_t METHOD_NONE = 0;
constexpr uint8_t METHOD_PASSWORD = 2;
constexpr uint8_t PASSWORD_VERSION = 1;
constexpr uint8_t COMMAND_UDP_ASSOCIATE = 3;
constexpr uint8_t ADDRESS_IP = 1;
constexpr uint8_t SUCCEEDED = 0;

// The request, its reply and the header of a datagram all have this form; in the last, the first three bytes are 0.
struct socksRecord_t {
    uint8_t version = 0;
    uint8_t code = 0;
    uint8_t fragment = 0;
    uint8_t addressType = ADDRESS_IP;
    std::array<uint8_t, 4> ip = {};
    uint16_t port = 0;
};
// Records are copied to and from raw bytes as a whole, so padding would shift the fields on the
// wire. The port stays big-endian throughout, as it is in socketAddress_t.
static_assert(sizeof(socksRecord_t) == 10);

using bytes_t = std::vector<uint8_t>;

socketAddress_t AddressOf(const socksRecord_t& record) {
    socketAddress_t address = {.family = FAMILY_IP, .port = record.port};
    std::ranges::copy(record.ip, address.ip.begin());
    return address;
}

Socket ConnectToServer(const socksSettings_t& settings) {
    Socket control{FAMILY_IP, SOCKET_STREAM};
    if (!control) {
        Com_Printf("WARNING: NET_OpenSocks: socket: %s\n", Sys_SocketErrorName().c_str());
        return {};
    }

    resolution_t resolution = Sys_ResolveHost(settings.server, FAMILY_ANY);
    if (resolution.failed) {
        Com_Printf("WARNING: NET_OpenSocks: gethostbyname: %s\n", resolution.error.c_str());
        return {};
    }
    // The name may resolve to both families, but the control socket is IPv4, so the first IPv4
    // address is taken.
    const auto server = std::ranges::find(resolution.addresses, FAMILY_IP, &socketAddress_t::family);
    if (server == resolution.addresses.end()) {
        Com_Printf("WARNING: NET_OpenSocks: gethostbyname: address type was not AF_INET\n");
        return {};
    }

    // The setting is in host order, unlike the ports in socksRecord_t, and needs the swap.
    server->port = Endian_Swap16(settings.port);
    if (!control.Connect(*server)) {
        Com_Printf("%s: connect: %s\n", CALLER, Sys_SocketErrorName().c_str());
        return {};
    }
    // Bounds each later Receive, so that a server that accepts the connection but stays silent
    // cannot block the engine for ever.
    control.SetReceiveTimeout(REPLY_TIMEOUT_SECONDS);
    return control;
}

std::optional<bytes_t> Exchange(const Socket& control, std::span<const uint8_t> request) {
    if (control.Send(request) < 0) {
        Com_Printf("%s: send: %s\n", CALLER, Sys_SocketErrorName().c_str());
        return std::nullopt;
    }

    bytes_t reply(MAX_REPLY);
    const int length = control.Receive(reply);
    if (length < 0) {
        Com_Printf("%s: recv: %s\n", CALLER, Sys_SocketErrorName().c_str());
        return std::nullopt;
    }
    // A connection closed by the server gives length 0 and thus an empty reply. Callers must check
    // the size before they look at a byte.
    reply.resize(length);
    return reply;
}

bool SendPassword(const Socket& control, const socksSettings_t& settings) {
    bytes_t request = {PASSWORD_VERSION};
    for (std::string_view credential : {settings.username, settings.password}) {
        // The length goes into a single byte, so longer text is cut to 255. The user "bob" with
        // the password "xy" gives 1, 3, b, o, b, 2, x, y.
        credential = credential.substr(0, MAX_CREDENTIAL);
        request.push_back(static_cast<uint8_t>(credential.size()));
        Bytes_Append(request, Bytes_OfText(credential));
    }

    const auto reply = Exchange(control, request);
    if (!reply) return false;

    const bool accepted = *reply == bytes_t{PASSWORD_VERSION, SUCCEEDED};
    if (!accepted) Com_Printf("%s: bad auth response\n", CALLER);
    return accepted;
}

bool LogIn(const Socket& control, const socksSettings_t& settings) {
    const bool anonymous = settings.username.empty() && settings.password.empty();
    // The second byte counts the methods that follow. With either credential set both methods are
    // offered, and the server may still choose to ask for no password.
    const auto reply = Exchange(control, anonymous ? bytes_t{SOCKS_VERSION, 1, METHOD_NONE}
                                                   : bytes_t{SOCKS_VERSION, 2, METHOD_NONE, METHOD_PASSWORD});
    if (!reply) return false;
    if (reply->size() != 2 || reply->front() != SOCKS_VERSION) {
        Com_Printf("%s: bad auth.method response\n", CALLER);
        return false;
    }

    const uint8_t method = reply->back();
    if (method == METHOD_PASSWORD) return SendPassword(control, settings);
    if (method != METHOD_NONE) Com_Printf("%s: unsupported auth.method\n", CALLER);
    return method == METHOD_NONE;
}

std::optional<socketAddress_t> RequestRelay(const Socket& control, uint16_t localPort) {
    // The IP is left at zero, so the request names only the port that the datagrams will come
    // from.
    const socksRecord_t request = {.version = SOCKS_VERSION, .code = COMMAND_UDP_ASSOCIATE, .port = localPort};
    const auto reply = Exchange(control, Bytes_OfRecord(request));
    if (!reply) return std::nullopt;
    // A longer reply is accepted, as other address types take more room; only the first 10 bytes
    // are read.
    if (reply->size() < sizeof(socksRecord_t) || reply->front() != SOCKS_VERSION) {
        Com_Printf("%s: bad response\n", CALLER);
        return std::nullopt;
    }

    const auto answer = Bytes_Load<socksRecord_t>(reply->data());
    // The code is checked first, because the address of a denied request means nothing.
    if (answer.code != SUCCEEDED)
        Com_Printf("%s: request denied: %i\n", CALLER, answer.code);
    else if (answer.addressType != ADDRESS_IP)
        Com_Printf("%s: relay address is not IPV4: %i\n", CALLER, answer.addressType);
    else
        return AddressOf(answer);
    return std::nullopt;
}

}  // namespace

std::optional<socksRelay_t> NET_OpenSocks(const socksSettings_t& settings, uint16_t localPort) {
    Com_Printf("Opening connection to SOCKS server.\n");
    Socket control = ConnectToServer(settings);
    if (!control || !LogIn(control, settings)) return std::nullopt;

    const auto address = RequestRelay(control, localPort);
    if (!address) return std::nullopt;
    return socksRelay_t{std::move(control), *address};
}

bool NET_SendThroughRelay(const socksRelay_t& relay, const Socket& socket, std::span<const uint8_t> packet,
                          const socketAddress_t& to) {
    // Reported as sent, so that Sys_SendPacket does not print a socket error that never happened.
    // The limit also keeps the copy below within the buffer.
    if (packet.size() > MAX_RELAYED_PACKET) return true;

    socksRecord_t header = {.port = to.port};
    // An IPv4 address occupies the first four bytes of the longer field.
    std::copy_n(to.ip.begin(), header.ip.size(), header.ip.begin());

    std::array<uint8_t, sizeof header + MAX_RELAYED_PACKET> datagram;
    Bytes_Store(datagram.data(), header);
    std::ranges::copy(packet, datagram.begin() + sizeof header);
    return socket.SendTo(std::span{datagram}.first(sizeof header + packet.size()), relay.address) >= 0;
}

std::optional<size_t> NET_UnwrapRelayed(std::span<uint8_t> datagram, socketAddress_t& from) {
    if (datagram.size() < sizeof(socksRecord_t)) return std::nullopt;
    const auto header = Bytes_Load<socksRecord_t>(datagram.data());
    if (header.version != 0 || header.code != 0 || header.fragment != 0 || header.addressType != ADDRESS_IP)
        return std::nullopt;

    // The sender is replaced only once the header has passed, so on failure the caller's address
    // is left as it was.
    from = AddressOf(header);
    // The ranges overlap, which a forward copy allows because the target lies before the source. A
    // datagram of 110 bytes leaves 100 at the start, and one of exactly 10 gives an empty packet.
    std::ranges::copy(datagram.subspan(sizeof header), datagram.begin());
    return datagram.size() - sizeof header;
}
