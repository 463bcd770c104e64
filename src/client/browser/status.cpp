// A server's full status: its settings and its players, printed for the console or kept for the user interface.
#include <algorithm>
#include <optional>

#include "abi/ui.h"
#include "base/info.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "client/browser/browser.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/command.h"
#include "network/hooks.h"
#include "network/packet.h"

namespace {

// The most characters kept of one status; Append cuts off the rest.
constexpr size_t MAX_STATUS_TEXT = 8191;
constexpr const char* NO_NAME = "unknown";

statusSlot_t* FindSlot(const netadr_t& address) {
    const auto found = std::ranges::find_if(
        cl_browser.statuses, [&](const statusSlot_t& slot) { return NET_CompareAdr(slot.address, address); });
    return found == cl_browser.statuses.end() ? nullptr : &*found;
}

// The address's own, else one whose answer was taken, else the oldest.
statusSlot_t& ChooseSlot(const netadr_t& address) {
    // The address's own slot comes first, so one server does not take up two.
    if (statusSlot_t* own = FindSlot(address)) return *own;
    const auto taken = std::ranges::find_if(cl_browser.statuses, &statusSlot_t::retrieved);
    if (taken != cl_browser.statuses.end()) return *taken;
    // A slot that was never asked has a start time of 0 and so goes before those with a positive
    // one. The chosen slot may still await an answer for another server; the caller decides
    // whether to take it over.
    return *std::ranges::min_element(cl_browser.statuses, {}, &statusSlot_t::startTime);
}

// Restarts the wait for an answer. The old text stays in the slot until CL_ParseStatusResponse
// replaces it, and `pending` keeps it from being handed out.
void Ask(statusSlot_t& slot, const netadr_t& address, bool print) {
    slot.address = address;
    slot.pending = true;
    slot.print = print;
    slot.retrieved = false;
    slot.startTime = NET_Milliseconds();
    NET_OutOfBandPrint(NS_CLIENT, address, "getstatus");
}

void Append(std::string& text, std::string_view more) {
    // The inner minimum keeps the subtraction from going below zero. With 8190 characters present,
    // 8191 - 8190 leaves room for one more.
    text += more.substr(0, MAX_STATUS_TEXT - std::min(text.size(), MAX_STATUS_TEXT));
}

// Splits a line of score, ping and name at its first two spaces. In `12 48 "Ann B"` the spaces are
// at 2 and 5, so the name runs from 6 to the end and keeps its own space. A missing ping prints as
// 0 and a missing name as NO_NAME.
void PrintPlayer(int index, const char* line) {
    const std::string_view text = line;
    const size_t first = text.find(' ');
    const size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    const std::string name{second == std::string_view::npos ? NO_NAME : text.substr(second + 1)};
    const int score = Str_ToInt(text);
    const int ping = first == std::string_view::npos ? 0 : Str_ToInt(text.substr(first + 1));
    Com_Printf("%-2d   %-3d    %-3d   %s\n", index, score, ping, name.c_str());
}

}  // namespace

// The address is the last word, with or without an option before it. An option that is not
// understood only brings a warning, and the family stays open.
std::optional<netadr_t> CL_ResolveServerArgument() {
    const int count = Cmd_Argc();
    netadrtype_t family = NA_BAD;
    if (count == 3) {
        const std::string_view option = Cmd_Argv(1);
        if (option == "-4") {
            family = NA_IP;
        } else if (option == "-6") {
            family = NA_IP6;
        } else {
            Com_Printf("warning: only -4 or -6 as address type understood.\n");
        }
    }
    netadr_t address;
    if (NET_StringToAdr(Cmd_Argv(count - 1), address, family) == ADR_UNRESOLVED) return std::nullopt;
    return address;
}

void CL_ServerStatus_f() {
    std::optional<netadr_t> address;
    if (Cmd_Argc() == 2 || Cmd_Argc() == 3) {
        address = CL_ResolveServerArgument();
        if (!address) return;
    } else {
        // Without an argument the current server is asked, which needs a live connection; a demo
        // being played has no server to answer.
        if (cls.state != CONN_ACTIVE || connection.playback.active) {
            Com_Printf("Not connected to a server.\n");
            Com_Printf("usage: serverstatus [-4|-6] <server>\n");
            return;
        }
        address = connection.serverAddress;
    }
    Ask(ChooseSlot(*address), *address, true);
}

// Made to be called again and again: it returns 0 while the answer is awaited, asking again when
// needed, and 1 once with the text copied out.
int CL_ServerStatus(const char* addressText, std::string* text) {
    // A null address drops all requests. Slots start with `retrieved` false, so this also opens
    // them to the branch below that asks a new server.
    if (!addressText) {
        for (statusSlot_t& slot : cl_browser.statuses) {
            slot.retrieved = true;
            slot.address = {};
        }
        return 0;
    }
    netadr_t address;
    if (NET_StringToAdr(addressText, address, NA_BAD) == ADR_UNRESOLVED) return 0;

    statusSlot_t& slot = ChooseSlot(address);
    // Without a place for the text the caller gives the request up, and its slot may be reused.
    if (!text) {
        slot.retrieved = true;
        return 0;
    }
    if (NET_CompareAdr(slot.address, address)) {
        if (!slot.pending) {
            *text = slot.text;
            slot.retrieved = true;
            // The answer was handed over, so the slot also counts as the oldest one.
            slot.startTime = 0;
            return 1;
        }
        // The request or its answer may have been lost, so it is sent again after the resend time.
        const int age = Math_WrapSubtract(NET_Milliseconds(), slot.startTime);
        if (age >= cl_vars.serverStatusResendTime->intValue) Ask(slot, address, false);
    } else if (slot.retrieved) {
        Ask(slot, address, false);
    }
    return 0;
}

void CL_ParseStatusResponse(const netadr_t& from, msg_t& message) {
    statusSlot_t* slot = FindSlot(from);
    // An answer from an address that no slot holds is ignored.
    if (!slot) return;

    slot->text.clear();
    // The kept text is the settings, a backslash, then a backslash before each player's line, and
    // one at the end. Settings S with players A and B become S\\A\B\, so the double backslash
    // parts settings from players.
    Append(slot->text, MSG_ReadStringLine(message));
    if (slot->print) {
        Com_Printf("Server settings:\n");
        // The settings are split before the separators are added, which would otherwise be read as
        // part of them.
        for (const infoPair_t& pair : Info_Tokenize(slot->text)) {
            Com_Printf("%-24s", std::string{pair.key}.c_str());
            Com_Printf("%s\n", std::string{pair.value}.c_str());
        }
    }
    Append(slot->text, "\\");
    if (slot->print) {
        Com_Printf("\nPlayers:\n");
        Com_Printf("num: score: ping: name:\n");
    }
    for (int index = 0;; ++index) {
        const char* line = MSG_ReadStringLine(message);
        // An empty line ends the players, as does the end of the message.
        if (*line == '\0') break;
        Append(slot->text, "\\");
        Append(slot->text, line);
        if (slot->print) PrintPlayer(index, line);
    }
    Append(slot->text, "\\");

    slot->startTime = NET_Milliseconds();
    slot->address = from;
    slot->pending = false;
    // A printed answer has reached its reader, so its slot is free for the next request.
    if (slot->print) slot->retrieved = true;
}
