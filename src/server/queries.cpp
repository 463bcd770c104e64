// What server browsers ask.
#include <algorithm>
#include <cstring>

#include "base/print.h"
#include "common/state.h"
#include "server/game.h"
#include "server/requests.h"
#include "server/variables.h"

namespace {

// The answers are longer than the questions, so forged senders could aim a flood of them at someone.
constexpr rateRule_t ANSWER_RULE = {.burst = 10, .periodMsec = 100};
// One bucket for all senders, shared by both kinds of query.
rateLimit_t answerLimit;

constexpr size_t MAX_ECHO_LENGTH = 128;
// Leaves room for the marker that precedes the text and for one more byte.
constexpr size_t MAX_ANSWER_LENGTH = MAX_PACKETLEN - sizeof OUT_OF_BAND_MARKER - 1;

// The sender's own limit is tested before the common one, so a single address that asks too often
// is turned away without using up units that others need. An overlong challenge is refused last,
// and has been counted by then.
bool MayAnswer(const netadr_t& from, const char* caller) {
    if (SV_IsSinglePlayer() || SV_AddressLimitExceeded(from, caller)) return false;
    if (SV_LimitExceeded(answerLimit, ANSWER_RULE)) {
        Com_DevPrintf("%s: rate limit exceeded, dropping request\n", caller);
        return false;
    }
    return std::strlen(Cmd_Argv(1)) <= MAX_ECHO_LENGTH;
}

}  // namespace

void SVC_Status(const netadr_t& from) {
    if (!MayAnswer(from, __func__)) return;

    char info[INFO_STRING_SIZE];
    Y_strncpyz(info, Cvar_InfoString(CVAR_SERVERINFO));
    // The asker's own word is sent back, so that it can match the answer to its question.
    Info_SetValueForKey(info, "challenge", Cmd_Argv(1));

    std::string answer = Str_Format("statusResponse\n%s\n", info);
    for (const client_t& client : svs.clients) {
        if (client.state < CS_CONNECTED) continue;

        const int score = SV_GameClientNum(SV_ClientNum(client)).persistant[0];
        const std::string line = Str_Format("%i %i \"%s\"\n", score, client.ping, client.name);
        // The list ends at the first player who does not fit, even if a later, shorter line would.
        // The answer thus holds whole lines only.
        if (answer.size() + line.size() > MAX_ANSWER_LENGTH) break;
        answer += line;
    }
    NET_OutOfBandPrint(NS_SERVER, from, "%s", answer.c_str());
}

void SVC_Info(const netadr_t& from) {
    if (!MayAnswer(from, __func__)) return;

    const int privateSlots = sv_vars.privateClients->intValue;
    int clients = 0;
    int humans = 0;
    for (const client_t& client : svs.clients) {
        // Private slots are the lowest numbers and are left out of all the counts. With 16 slots
        // of which 2 are private, players in slots 0 and 1 go uncounted and sv_maxclients is given
        // as 14.
        if (client.state < CS_CONNECTED || SV_ClientNum(client) < privateSlots) continue;
        ++clients;
        if (!SV_IsBot(client)) ++humans;
    }

    // Must start as an empty string, since the keys are added to what is already there.
    char info[INFO_STRING_SIZE] = "";
    const auto setNumber = [&](const char* key, int value) {
        Info_SetValueForKey(info, key, Str_FormatTemp("%d", value));
    };
    Info_SetValueForKey(info, "challenge", Cmd_Argv(1));
    Info_SetValueForKey(info, "protocol", Cvar_GetStringValue("com_protocol"));
    Info_SetValueForKey(info, "hostname", sv_vars.hostname->text);
    Info_SetValueForKey(info, "mapname", sv_vars.mapname->text);
    setNumber("clients", clients);
    setNumber("g_humanplayers", humans);
    setNumber("sv_maxclients", static_cast<int>(svs.clients.size()) - privateSlots);
    setNumber("gametype", sv_vars.gametype->intValue);
    setNumber("pure", sv_vars.pure->intValue);
    setNumber("g_needpass", Cvar_GetIntegerValue("g_needpass"));
    Info_SetValueForKey(info, "game", Cvar_GetStringValue("fs_game"));
    NET_OutOfBandPrint(NS_SERVER, from, "infoResponse\n%s", info);
}
