// Every datagram for the server comes through here.
#include <algorithm>

#include "base/bytes.h"
#include "base/print.h"
#include "common/state.h"
#include "network/huffman.h"
#include "server/clients.h"
#include "server/requests.h"
#include "server/server.h"
#include "server/state.h"
#include "server/transmit.h"

namespace {

constexpr int SHORTEST_PACKET = 6;
constexpr int MAX_CONNECT_PACKET = 2048;

struct request_t {
    std::string_view word;
    void (*answer)(const netadr_t& from);
};

constexpr request_t REQUESTS[] = {
    {"getstatus", SVC_Status},
    {"getinfo", SVC_Info},
    {"getchallenge", SV_GetChallenge},
    {"connect", SV_DirectConnect},
    {"disconnect", [](const netadr_t&) {}},  // a client's answer to packets that it no longer expects
};

// False for a request that is too long to be one.
bool ExpandConnectRequest(const netadr_t& from, msg_t& msg) {
    if (!Bytes_AsText(MSG_Bytes(msg).subspan(msg.readCount)).starts_with("connect ")) return true;
    if (msg.curSize > MAX_CONNECT_PACKET) {
        if (Cvar_IsOn(com.developer))
            Com_Printf("%s : connect packet is too long - %i\n", NET_AdrToString(from), msg.curSize);
        return false;
    }

    // Only one line is read, so a stranger need not be given the time to expand more.
    msg_t bounded = msg;
    bounded.maxSize = std::min(msg.maxSize, MAX_CONNECT_PACKET);
    Huff_Decompress(bounded, CONNECT_COMPRESSION_OFFSET);
    msg.curSize = bounded.curSize;
    return true;
}

void AnswerRequest(const netadr_t& from, msg_t& msg) {
    if (!ExpandConnectRequest(from, msg)) return;

    const char* line = MSG_ReadStringLine(msg);
    Cmd_TokenizeString(line);
    const std::string_view word = Cmd_Argv(0);
    if (Cvar_IsOn(com.developer)) Com_Printf("SV packet %s : %s\n", NET_AdrToString(from), Cmd_Argv(0));

    if (Str_EqualNoCase(word, "rcon")) return SVC_RemoteCommand(from);
    if (!Cvar_IsOn(com.sv_running)) return;

    for (const request_t& request : REQUESTS)
        if (Str_EqualNoCase(word, request.word)) return request.answer(from);
    if (Cvar_IsOn(com.developer)) Com_Printf("bad connectionless packet from %s:\n%s\n", NET_AdrToString(from), line);
}

// A client whose slot was let go before it was ever heard goes on sending on its channel, and would wait for a game
// state until it gave up: it is told to connect again, at most once a second. Only what its own channel could have
// sent is answered, and only to the address and port of that channel, so that nobody can have the text sent elsewhere
// or make the server answer a flood.
void AnswerForgottenClient(const netadr_t& from, int yport, const msg_t& msg) {
    constexpr rateRule_t CONNECT_AGAIN_RULE = {.burst = 1, .periodMsec = 1000};
    for (client_t& client : svs.clients) {
        const netchan_t& channel = client.netchan;
        if (client.state != CS_FREE || !client.freedUnheard || channel.yport != yport ||
            !NET_CompareAdr(from, channel.remoteAddress))
            continue;
        if (Netchan_IsFromPeer(channel, msg) && !SV_LimitExceeded(client.connectAgainLimit, CONNECT_AGAIN_RULE))
            NET_OutOfBandPrint(NS_SERVER, from, "%s %d", CONNECT_AGAIN, channel.challenge);
        return;
    }
}

// A router may give a client another port at any time; its yport stays.
void ReceiveFromClient(const netadr_t& from, msg_t& msg) {
    const auto yport = static_cast<uint16_t>(MSG_ReadShort(msg));
    bool known = false;
    for (client_t& client : svs.clients) {
        netadr_t& address = client.netchan.remoteAddress;
        if (client.state == CS_FREE || client.netchan.yport != yport || !NET_CompareBaseAdr(from, address)) continue;
        known = true;
        if (!SV_Netchan_Process(client, msg)) continue;

        if (address.port != from.port) {
            Com_Printf("SV_PacketEvent: fixing up a translated port\n");
            address.port = from.port;
        }
        if (client.state == CS_ZOMBIE) return;

        client.lastPacketTime = svs.time;
        return SV_ParseClientMessage(client, msg);
    }
    if (!known) AnswerForgottenClient(from, yport, msg);
}

}  // namespace

void SV_PacketEvent(const netadr_t& from, msg_t& msg) {
    if (msg.curSize < SHORTEST_PACKET) return;

    MSG_BeginReadingOOB(msg);
    if (MSG_ReadLong(msg) == OUT_OF_BAND_MARKER)
        AnswerRequest(from, msg);
    else if (sv.state != SS_DEAD)
        ReceiveFromClient(from, msg);
}
