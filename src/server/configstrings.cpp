/*
 * Stores the level's numbered texts and passes each change on to the clients as reliable commands.
 * A CS_ACTIVE client is told at once, while a CS_PRIMED one only gets a mark in csUpdated, which
 * SV_FlushConfigstrings turns into commands when the client enters the world. Both ways end in
 * SV_SendOneConfigstring, which cuts long texts into pieces.
 */
#include "server/configstrings.h"

#include <utility>

#include "base/error.h"
#include "common/cvar.h"
#include "common/zone.h"
#include "server/clients.h"
#include "server/state.h"

namespace {

// With its command around it, a piece still fits a reliable command.
constexpr size_t PIECE_LENGTH = 999;

// Only the server info can be declined, by a flag on the client's entity; a client without an
// entity gets everything.
bool Wants(const client_t& client, int index) {
    return index != CFG_SERVERINFO || !client.gentity || !(client.gentity->r.svFlags & SVF_NOSERVERINFO);
}

void SV_SendOneConfigstring(client_t& client, int index) {
    // A copy, because an overflow drops the client, and the game module may then set the text again.
    const std::string text = sv.configstrings[index];
    if (text.size() <= PIECE_LENGTH) return SV_SendReliableCommand(&client, "cs %i \"%s\"", index, text.c_str());

    // At least two pieces come out here, so the first is never also the last. A text of 2500
    // characters goes as bcs0 with 999, bcs1 with 999 and bcs2 with 502.
    for (size_t start = 0; start < text.size(); start += PIECE_LENGTH) {
        const bool isLast = text.size() - start <= PIECE_LENGTH;
        const char* command = start == 0 ? "bcs0" : isLast ? "bcs2" : "bcs1";
        SV_SendReliableCommand(&client, "%s %i \"%s\"", command, index, text.substr(start, PIECE_LENGTH).c_str());
    }
}

char*& Configstring(int index, const char* caller) {
    if (index < 0 || index >= MAX_CONFIGSTRINGS) Com_Error(ERROR_DROP, "%s: bad index %i", caller, index);
    return sv.configstrings[index];
}

}  // namespace

void SV_SetConfigstring(int index, const char* text) {
    char*& stored = Configstring(index, __func__);
    if (!text) text = "";
    if (Str_Equal(stored, text)) return;

    // The copy is made before the old text is freed, so `text` may point into the old one.
    Z_Free(std::exchange(stored, Z_CopyString(text)));
    if (sv.state != SS_GAME && !sv.restarting) return;

    for (client_t& client : svs.clients) {
        if (client.state == CS_PRIMED) client.csUpdated[index] = true;
        if (client.state == CS_ACTIVE && Wants(client, index)) SV_SendOneConfigstring(client, index);
    }
}

void SV_GetConfigstring(int index, std::span<char> buffer) {
    if (buffer.empty()) Com_Error(ERROR_DROP, "SV_GetConfigstring: bufferSize == %i", 0);
    const char* stored = Configstring(index, __func__);
    Y_strncpyz(buffer, stored ? stored : "");
}

void SV_FlushConfigstrings(client_t& client) {
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        if (!client.csUpdated[index] || !Wants(client, index)) continue;
        // Cleared first, since sending may drop the client. The text is read only now, so several
        // changes during loading cost one update.
        client.csUpdated[index] = false;
        SV_SendOneConfigstring(client, index);
    }
}

void SV_PublishInfoStrings(bool force) {
    constexpr uint32_t BOTH = CVAR_SERVERINFO | CVAR_SYSTEMINFO;
    const uint32_t changed = force ? BOTH : Cvar_ModifiedFlags();
    Cvar_ClearModifiedFlags(BOTH);

    if (changed & CVAR_SERVERINFO) SV_SetConfigstring(CFG_SERVERINFO, Cvar_InfoString(CVAR_SERVERINFO));
    if (changed & CVAR_SYSTEMINFO) SV_SetConfigstring(CFG_SYSTEMINFO, Cvar_BigInfoString(CVAR_SYSTEMINFO));
}
