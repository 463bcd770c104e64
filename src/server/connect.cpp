// The handshake: a challenge that proves the client's address, then the request for a slot.
#include <algorithm>
#include <optional>

#include "base/error.h"
#include "base/print.h"
#include "common/state.h"
#include "network/challenge.h"
#include "server/clients.h"
#include "server/country.h"
#include "server/filter.h"
#include "server/game.h"
#include "server/masters.h"
#include "server/requests.h"
#include "server/variables.h"

namespace {

// A challenge holds for its period and the next; its sign bit says which of the two it is from.
constexpr int CHALLENGE_PERIOD_SHIFT = 14;

// Forged senders could aim a flood of refusals at someone.
constexpr rateRule_t REFUSAL_RULE = {.burst = 10, .periodMsec = 200};
// One budget for all addresses together, spent by whatever goes through Refuse.
rateLimit_t refusalLimit;

// The tail by which AnnounceCountry knows the game module's text, closing quote included.
constexpr std::string_view ANNOUNCEMENT_END = "connected\n\"";
// A tail that starts at this offset or later is left as it is.
constexpr size_t MAX_ANNOUNCEMENT_START = 512;

// Filled in step by step: SV_DirectConnect copies the user info, ReadChallenge and ReadProtocol
// take their numbers out of it, and CompleteUserinfo then brings it into the form that the slot
// stores.
struct request_t {
    netadr_t from;
    int32_t challenge = 0;
    int yport = 0;
    bool compat = false;
    bool longCommands = false;
    char userinfo[INFO_STRING_SIZE] = {};
    std::string tld;
};

// The shift leaves just the period's lowest bit, as the sign, and the mask clears that bit in the
// hash. Odd periods thus give negative challenges and even ones do not.
int32_t ChallengeOf(const netadr_t& from, int32_t period) {
    return period << 31 | (Com_MakeChallenge(from, period) & INT32_MAX);
}

bool IsOurChallenge(const netadr_t& from, int32_t challenge) {
    // A period is 16384 msec, so a challenge holds for between one and two of them. In period 6 a
    // negative challenge is checked against period 5 and any other against period 6; one from
    // period 4 has the sign of period 6 but was made for another number, so it does not match.
    const int32_t period = svs.time >> CHALLENGE_PERIOD_SHIFT;
    const bool isCurrent = (period & 1) == (challenge < 0);
    return challenge == ChallengeOf(from, isCurrent ? period : period - 1);
}

// Always false, for the check that fails to return.
bool Refuse(const netadr_t& from, const char* reason) {
    // Over the limit the refusal is merely silent; the request fails all the same.
    if (!SV_LimitExceeded(refusalLimit, REFUSAL_RULE)) NET_OutOfBandPrint(NS_SERVER, from, "print\n%s\n", reason);
    return false;
}

// Those that have never sent a message do not count: anybody could have asked for their slots.
bool CheckConnectionCount(const netadr_t& from) {
    // Ports are ignored, so clients behind one shared address count together. With a limit of 3, a
    // request is refused once three such clients have been heard from.
    const auto count = std::ranges::count_if(svs.clients, [&](const client_t& client) {
        return client.state >= CS_CONNECTED && !client.awaitingFirstMessage &&
               NET_CompareBaseAdr(from, client.netchan.remoteAddress);
    });
    return count < sv_vars.maxclientsPerIP->intValue || Refuse(from, "Too many connections.");
}

// A key that is missing and one that is empty both give no number, which lets the callers tell
// them from a real 0.
std::optional<int32_t> NumberKey(const request_t& request, const char* key) {
    const char* value = Info_ValueForKey(request.userinfo, key);
    return *value != '\0' ? std::optional{Str_ToInt(value)} : std::nullopt;
}

bool ReadChallenge(request_t& request) {
    const auto challenge = NumberKey(request, "challenge");
    if (!challenge) return Refuse(request.from, "Missing challenge in userinfo.");

    request.challenge = *challenge;
    // A loopback client has no address to prove, but must still send a number, because its channel
    // is set up with it.
    return NET_IsLoopbackAdr(request.from) || IsOurChallenge(request.from, *challenge) ||
           Refuse(request.from, "Incorrect challenge, please reconnect.");
}

bool ReadProtocol(request_t& request) {
    const auto protocol = NumberKey(request, "protocol");
    if (!protocol) return Refuse(request.from, "Missing protocol in userinfo.");
    if (*protocol != PROTOCOL_CURRENT && *protocol != PROTOCOL_LEGACY) {
        Com_DevPrintf("    rejected connect from version %i\n", *protocol);
        return Refuse(request.from,
                      Str_FormatTemp("Server uses protocol version %i (yours is %i).", PROTOCOL_CURRENT, *protocol));
    }

    const auto yport = NumberKey(request, "yport");
    if (!yport) return Refuse(request.from, "Missing yport in userinfo.");

    // Cut to 16 bits before anything compares it, so 65537 becomes 1 here, in the channel and in
    // the searches for a slot.
    request.yport = static_cast<uint16_t>(*yport);
    request.compat = *protocol == PROTOCOL_LEGACY;
    // Has to be read before CompleteUserinfo deletes the "client" key. Without this flag a client
    // is left out of commands that are too long for a slot.
    request.longCommands = !request.compat && *Info_ValueForKey(request.userinfo, "client") != '\0';
    return true;
}

bool CompleteUserinfo(request_t& request) {
    // What matters of these keys is in the request's own fields by now. Deleting them first also
    // makes room for the keys that SV_SetServerKeys adds.
    for (const char* key : {"challenge", "yport", "protocol", "client"}) Info_DeleteKey(request.userinfo, key);
    if (Cvar_IsOn(sv_vars.clientTLD)) request.tld = SV_CountryCode(request.from);

    return SV_SetServerKeys(request.userinfo, request.from, request.tld.c_str()) ||
           Refuse(request.from, "Userinfo string length exceeded.  Try removing setu cvars from your config.");
}

bool CheckFilter(const request_t& request) {
    const std::string refusal = SV_FilterCheck(request.userinfo, request.from);
    if (refusal.empty()) return true;

    // Sent directly and so not subject to REFUSAL_RULE; the sender has already passed the
    // challenge.
    NET_OutOfBandPrint(NS_SERVER, request.from, "print\n%s\n", refusal.c_str());
    Com_DevPrintf("Engine rejected a connection: %s.\n", refusal.c_str());
    return false;
}

// The first match in slot order, or null.
client_t* FindSlot(auto matches) {
    const auto found = std::ranges::find_if(svs.clients, matches);
    return found == svs.clients.end() ? nullptr : &*found;
}

// The same request again, from a client that has not heard the answer: the slot set up for it still waits for its
// first message. Null for any other.
client_t* FindWaitingSlot(const request_t& request) {
    // Every part of the request must agree. One that comes with another challenge or a changed
    // user info is not a repeat and goes on to ChooseSlot, where the reconnect limit applies.
    return FindSlot([&](const client_t& slot) {
        const netchan_t& channel = slot.netchan;
        return slot.state == CS_CONNECTED && slot.awaitingFirstMessage &&
               NET_CompareAdr(request.from, channel.remoteAddress) && channel.yport == request.yport &&
               channel.challenge == request.challenge && channel.compat == request.compat &&
               Str_Equal(slot.userinfo, request.userinfo);
    });
}

// A lost answer is given again, and the slot is kept as it is: the repeat is no reconnect, which would have to wait
// as long as the client waits before it repeats, and it must not set the slot up anew. It shows the client to be there.
void AnswerAgain(client_t& client) {
    Com_DevPrintf("%s:connect repeated\n", NET_AdrToString(client.netchan.remoteAddress));
    NET_OutOfBandPrint(NS_SERVER, client.netchan.remoteAddress, "connectResponse %d", client.netchan.challenge);
    client.lastPacketTime = svs.time;
}

// The limit is given in seconds and counts from the moment the slot was last admitted. An elapsed
// time below zero does not hold the client back.
bool CheckReconnectTime(const netadr_t& from, const client_t& formerSlot) {
    const int elapsed = SV_Since(formerSlot.lastConnectTime);
    const int limit = 1000 * sv_vars.reconnectlimit->intValue;
    if (elapsed < 0 || elapsed >= limit) return true;

    if (Cvar_IsOn(com.developer)) Com_Printf("%s:reconnect rejected : too soon\n", NET_AdrToString(from));
    // Rounded up, so that the client is never told to wait 0 seconds: with a limit of 3000 and
    // 1200 elapsed, the 1800 msec left are reported as 2 seconds.
    const int seconds = (limit - elapsed + 999) / 1000;
    return Refuse(from, Str_FormatTemp("Reconnecting, please wait %i second%s.", seconds, seconds == 1 ? "" : "s"));
}

// The first ones are kept for those who know the password.
std::span<client_t> OpenSlots(const request_t& request) {
    const char* password = Info_ValueForKey(request.userinfo, "password");
    // An empty password is never compared, or it would match an unset private one and open the
    // reserved slots to everybody.
    if (*password != '\0' && Str_Equal(password, sv_vars.privatePassword->text)) return svs.clients;
    // With 4 private slots out of 16, the result is slots 4 to 15. The minimum keeps a larger
    // setting from reaching past the end; nothing is then open.
    return svs.clients.subspan(std::min<size_t>(sv_vars.privateClients->intValue, svs.clients.size()));
}

// Taking the slot that has been free for longest leaves recently vacated ones to their former
// owners, whom ChooseSlot gives them back. On a tie the lower slot wins; null means that none is
// free.
client_t* LongestFreeSlot(std::span<client_t> slots) {
    client_t* best = nullptr;
    for (client_t& slot : slots)
        if (slot.state == CS_FREE && (!best || SV_Since(slot.lastDisconnectTime) > SV_Since(best->lastDisconnectTime)))
            best = &slot;
    return best;
}

// The open slots run to the end of the list, so the last client is one of the bots just checked.
// Dropping a bot frees its slot at once, without a zombie in between, and so it can be handed out
// right here.
client_t& MakeRoomForLocalClient(std::span<client_t> slots) {
    if (!std::ranges::all_of(slots, SV_IsBot)) Com_Error(ERROR_DROP, "server is full on local connect");
    SV_DropPlayer(svs.clients.back(), "only bots on server");
    return svs.clients.back();
}

// Null when the client has been refused.
client_t* ChooseSlot(const request_t& request) {
    const netadr_t& from = request.from;
    const auto hasAddress = [&](const client_t& slot) { return NET_CompareAdr(from, slot.netchan.remoteAddress); };
    // Looks at slots in any state, so that a free one which still has the client's address is
    // found too.
    client_t* former = FindSlot(hasAddress);
    if (former && !CheckReconnectTime(from, *former)) return nullptr;

    // A slot still in use by the same address and yport is taken over, whatever the other slots
    // are like; SetUpSlot then clears what the old connection left.
    if (client_t* held = FindSlot([&](const client_t& slot) {
            return slot.state != CS_FREE && hasAddress(slot) && slot.netchan.yport == request.yport;
        })) {
        Com_Printf("%s:reconnect\n", NET_AdrToString(from));
        return held;
    }

    const std::span<client_t> slots = OpenSlots(request);
    // The open slots are the tail of the client list, so comparing the pointers is enough to see
    // that the former slot is not a reserved one.
    if (former && former->state == CS_FREE && former >= slots.data()) {
        Com_Printf("%s: reuse slot %i\n", NET_AdrToString(from), SV_ClientNum(*former));
        return former;
    }
    if (client_t* slot = LongestFreeSlot(slots)) return slot;
    if (NET_IsLoopbackAdr(from)) return &MakeRoomForLocalClient(slots);

    NET_OutOfBandPrint(NS_SERVER, from, "print\nServer is full.\n");
    Com_DevPrintf("Rejected a connection.\n");
    return nullptr;
}

void SetUpSlot(client_t& client, const request_t& request) {
    // Must come before the record is cleared: the queue and the download are owned through its
    // pointers, which the next line wipes.
    SV_ReleaseClient(client);
    client = {};
    Netchan_Setup(NS_SERVER, client.netchan, request.from, request.yport, request.challenge, request.compat);

    Y_strncpyz(client.userinfo, request.userinfo);
    Y_strncpyz(client.tld, request.tld);
    client.country = SV_CountryName(request.tld);
    client.longCommands = request.longCommands;
    // No filter run is asked for, as CheckFilter has already judged this user info.
    SV_ApplyUserinfo(client, true, false);
}

// Adds the newcomer's country to the game module's word of it, among the listener's commands after `sequence`.
void AnnounceCountry(const client_t& newcomer, client_t& listener, int32_t sequence) {
    // Rewritten in place, so the command keeps its sequence number. With the code DE and the
    // country Germany, print "Bob connected\n" becomes print "Bob ^7connected (^1DE^7,
    // Germany)\n". Only the first command that matches is changed.
    while (++sequence <= listener.reliableSequence) {
        const std::span<char> command = listener.reliableCommands[sequence & RELIABLE_MASK];
        const std::string_view text = command.data();
        // Wraps to a huge number when the text is shorter than the tail, but then ends_with fails
        // and `start` is not used.
        const size_t start = text.size() - ANNOUNCEMENT_END.size();
        if (!text.ends_with(ANNOUNCEMENT_END) || start >= MAX_ANNOUNCEMENT_START) continue;

        if (newcomer.tld[0] != '\0')
            Com_sprintf(command.subspan(start), "^7connected (^1%s^7, %s)\n\"", newcomer.tld, newcomer.country);
        else
            Com_sprintf(command.subspan(start), "^7connected (%s)\n\"", newcomer.country);
        return;
    }
}

bool CheckWithGame(client_t& client) {
    std::array<int32_t, MAX_CLIENTS> sequences;
    // Taken before the game module runs, so that only commands queued during its call are searched
    // for the announcement.
    std::ranges::transform(svs.clients, sequences.begin(), &client_t::reliableSequence);

    // The game module gets just the slot's number, so SetUpSlot must have filled in the slot
    // beforehand.
    if (const char* refusal = SV_GameClientConnect(SV_ClientNum(client), true, false)) {
        NET_OutOfBandPrint(NS_SERVER, client.netchan.remoteAddress, "print\n%s\n", refusal);
        Com_DevPrintf("Game rejected a connection: %s.\n", refusal);
        return false;
    }

    if (Cvar_IsOn(sv_vars.clientTLD))
        for (client_t& listener : svs.clients) AnnounceCountry(client, listener, sequences[SV_ClientNum(listener)]);
    return true;
}

// Runs only after the game module has agreed; until then the slot does not count as connected.
void Admit(client_t& client) {
    const netadr_t& address = client.netchan.remoteAddress;
    NET_OutOfBandPrint(NS_SERVER, address, "connectResponse %d", client.netchan.challenge);
    Com_DevPrintf("Going from CS_FREE to CS_CONNECTED for %s\n", client.name);

    client.state = CS_CONNECTED;
    client.lastPacketTime = client.lastConnectTime = client.lastDisconnectTime = svs.time;
    // While this is set, a repeated request is answered from the same slot, and the slot does not
    // count against its address.
    client.awaitingFirstMessage = true;
    client.gamestateMessageNum = -1;
    SV_ForceSnapshot(client);
    SV_PardonAddress(address);

    // The masters list empty and full servers apart.
    const int count = SV_CountClients();
    // The newcomer is already counted: 1 means that the server was empty before, and the number of
    // slots that it has just become full.
    if (count == 1 || count == std::ssize(svs.clients)) SV_ScheduleHeartbeat();
}

}  // namespace

void SV_GetChallenge(const netadr_t& from) {
    if (SV_IsSinglePlayer() || SV_AddressLimitExceeded(from, __func__)) return;

    // Nothing is stored for the asker. The challenge follows from the address and the time, and
    // IsOurChallenge works it out again.
    const int32_t challenge = ChallengeOf(from, svs.time >> CHALLENGE_PERIOD_SHIFT);
    // A client that sends a number of its own gets it back, along with the server's protocol; one
    // that sends none gets the short answer.
    if (Cmd_Argc() < 2)
        NET_OutOfBandPrint(NS_SERVER, from, "challengeResponse %i", challenge);
    else
        NET_OutOfBandPrint(NS_SERVER, from, "challengeResponse %i %i %i", challenge, Str_ToInt(Cmd_Argv(1)),
                           PROTOCOL_CURRENT);
}

void SV_DirectConnect(const netadr_t& from) {
    Com_DevPrintf("SVC_DirectConnect()\n");
    if (SV_AddressLimitExceeded(from, __func__) || !CheckConnectionCount(from)) return;

    request_t request = {from};
    SV_CopyUserinfo(request.userinfo, Cmd_Argv(1));
    // The order matters: the challenge comes first, so the country lookup and the filter run only
    // for senders that passed it, and the protocol is read before its keys are deleted.
    if (!ReadChallenge(request) || !ReadProtocol(request) || !CompleteUserinfo(request) || !CheckFilter(request))
        return;
    SV_RefundAddress(from);
    // Has to come before ChooseSlot, whose reconnect limit would refuse the repeat.
    if (client_t* waiting = FindWaitingSlot(request)) return AnswerAgain(*waiting);

    client_t* client = ChooseSlot(request);
    if (!client) return;
    SetUpSlot(*client, request);
    if (CheckWithGame(*client)) Admit(*client);
}
