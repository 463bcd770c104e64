// A client's user info, and what the server derives from it.
#include <algorithm>
#include <utility>

#include "base/error.h"
#include "base/print.h"
#include "common/state.h"
#include "server/clients.h"
#include "server/filter.h"
#include "server/game.h"
#include "server/variables.h"

namespace {

// Rates are in bytes a second, as SV_RateDelay divides by them.
constexpr int DEFAULT_RATE = 10000;
constexpr int LOWEST_RATE_LIMIT = 1000;

constexpr int FULL_HANDICAP = 100;
constexpr size_t MAX_HANDICAP_LENGTH = 4;

// A missing key and an empty value are alike here: both give `otherwise`.
int IntegerKey(const client_t& client, const char* key, int otherwise) {
    const char* value = Info_ValueForKey(client.userinfo, key);
    return *value ? Str_ToInt(value) : otherwise;
}

int RateOf(const client_t& client) {
    // A rate of 0 means no limit, and SV_RateDelay then never holds the client back. LAN clients
    // get it only where the server is not a public one.
    const bool freeOnLAN = com.dedicated->intValue != DEDICATED_PUBLIC && Cvar_IsOn(sv_vars.lanForceRate);
    if (SV_IsBot(client) || SV_IsLocalClient(client) || (client.netchan.isLANAddress && freeOnLAN)) return 0;

    // Asking for no limit is asking for more than the maximum.
    int rate = IntegerKey(client, "rate", DEFAULT_RATE);
    // With a maximum of 25000, requests of 0 and 90000 both give 25000, while 5000 stays. The
    // minimum is applied last, so it wins over a lower maximum.
    const int maximum = sv_vars.maxRate->intValue;
    if (rate <= 0 || (maximum > 0 && rate > maximum)) rate = maximum;
    return std::max({rate, sv_vars.minRate->intValue, 0});
}

int SnapshotMsecOf(const client_t& client) {
    if (SV_IsBot(client) || SV_IsLocalClient(client)) return SV_FrameMsec();
    const int fps = sv_vars.fps->intValue;
    // At 125 frames a second, a request of 40 gives 25 ms; 500 is held to 125 and gives 8 ms; 0 is
    // raised to 1 and gives 1000 ms.
    return 1000 / std::clamp(IntegerKey(client, "snaps", fps), 1, fps);
}

void TakeName(client_t& client) {
    const std::string_view name = Info_ValueForKey(client.userinfo, "name");
    Y_strncpyz(client.name, name);
    if (name.size() < MAX_NAME_LENGTH || !SV_IsLegacyGame()) return;

    // Deleted first, since a name that is no valid value would be left as it is.
    Info_DeleteKey(client.userinfo, "name");
    Info_SetValueForKey(client.userinfo, "name", client.name);
}

void CheckHandicap(client_t& client) {
    const std::string_view handicap = Info_ValueForKey(client.userinfo, "handicap");
    // A missing handicap is left alone. The length is checked besides the value, since leading
    // zeros can make a long text of a small number: "00050" is reset to 100 too.
    const int value = Str_ToInt(handicap);
    if (!handicap.empty() && (value < 1 || value > FULL_HANDICAP || handicap.size() > MAX_HANDICAP_LENGTH))
        Info_SetValueForKey(client.userinfo, "handicap", "100");
}

client_t& ClientForGame(int clientNum, const char* caller) {
    client_t* client = SV_FindClient(clientNum);
    // Com_Error does not return, so the pointer is set from here on.
    if (!client) Com_Error(ERROR_DROP, "%s: bad index %i", caller, clientNum);
    return *client;
}

}  // namespace

void SV_ApplyUserinfo(client_t& client, bool updateUserinfo, bool runFilter) {
    client.rate = RateOf(client);
    const int snapshotMsec = SnapshotMsecOf(client);
    // std::exchange stores the new interval and yields the old one to compare. A changed interval
    // forces a snapshot; for a bot one is forced on every call.
    if (std::exchange(client.snapshotMsec, snapshotMsec) != snapshotMsec || SV_IsBot(client)) SV_ForceSnapshot(client);
    // SV_ClampRates stops here: new limits alter the rate and the interval, but not the text.
    if (!updateUserinfo || SV_IsBot(client)) return;

    TakeName(client);
    CheckHandicap(client);
    if (!SV_SetServerKeys(client.userinfo, client.netchan.remoteAddress, client.tld))
        return SV_DropPlayer(client, "userinfo string length exceeded");
    if (!runFilter) return;

    // Comes after SV_SetServerKeys, so that the filter sees the server's own "ip" and "tld" in the
    // text.
    const std::string refusal = SV_FilterCheck(client.userinfo, client.netchan.remoteAddress);
    if (!refusal.empty()) SV_DropPlayer(client, refusal.c_str());
}

// Stray backslashes would let one reader take for a value what another takes for a key, and so hide "ip" from a ban.
void SV_CopyUserinfo(std::span<char> userinfo, std::string_view received) {
    std::string pairs;
    for (const infoPair_t& pair : Info_Tokenize(received)) {
        // The 2 counts the backslashes, and `>=` leaves room for the final zero. In a buffer of
        // 16, "\name\abc" takes 9, so "\rate\5" with its 7 does not fit. Such a pair is left out
        // whole, and a shorter one after it may still go in.
        if (pair.value.empty() || pairs.size() + pair.key.size() + pair.value.size() + 2 >= userinfo.size()) continue;
        pairs.append("\\").append(pair.key).append("\\").append(pair.value);
    }
    Y_strncpyz(userinfo, pairs);
}

bool SV_SetServerKeys(std::span<char> userinfo, const netadr_t& address, const char* tld) {
    // What the client sent as "tld" goes first, which also leaves more room for "ip". False means
    // that a key could not be set, and SV_ApplyUserinfo then drops the client.
    Info_DeleteKey(userinfo.data(), "tld");
    return Info_SetValueForKey(userinfo, "ip", NET_IsLoopbackAdr(address) ? "localhost" : NET_AdrToString(address)) &&
           Info_SetValueForKey(userinfo, "tld", tld);
}

void SV_SetUserinfo(int clientNum, const char* text) {
    client_t& client = ClientForGame(clientNum, __func__);
    // Null counts as empty text. Only the name is taken over again; rate and snapshot interval
    // stay until SV_ApplyUserinfo runs.
    Y_strncpyz(client.userinfo, text ? text : "");
    Y_strncpyz(client.name, Info_ValueForKey(client.userinfo, "name"));
}

void SV_GetUserinfo(int clientNum, std::span<char> buffer) {
    if (buffer.empty()) Com_Error(ERROR_DROP, "SV_GetUserinfo: bufferSize == %i", 0);
    Y_strncpyz(buffer, ClientForGame(clientNum, __func__).userinfo);
}

void SV_ClampRates() {
    for (const cvar_t* limit : {sv_vars.maxRate, sv_vars.minRate}) {
        // 0 is kept, as it stands for no limit. Other values below the lowest are raised, so 500
        // becomes 1000, and so does a negative one.
        if (limit->intValue == 0 || limit->intValue >= LOWEST_RATE_LIMIT) continue;
        Cvar_SetInteger(limit->name, LOWEST_RATE_LIMIT);
        Com_DevPrintf("%s adjusted to %i\n", limit->name, LOWEST_RATE_LIMIT);
    }
    // Comes after the adjustments, which themselves change variables of this group.
    Cvar_ResetGroup(CVAR_GROUP_SERVER, false);

    for (client_t& client : svs.clients)
        if (client.state >= CS_CONNECTED) SV_ApplyUserinfo(client, false, false);
}
