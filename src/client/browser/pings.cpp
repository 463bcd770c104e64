// Pings: "getinfo" to a server, and the time until its answer. The browser pings its entries a batch at a time.
#include <algorithm>
#include <optional>

#include "abi/ui.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "client/browser/browser.h"
#include "client/variables.h"
#include "common/command.h"
#include "network/hooks.h"
#include "network/packet.h"

namespace {

// Applies both to the ping time of an answered slot and to the age of one still waiting.
constexpr int REUSABLE_AFTER_MSEC = 500;
constexpr int SHORTEST_PING_TIMEOUT = 100;

// The port alone marks a slot as taken; CL_ClearPing frees one by setting it to 0.
bool InUse(const pingSlot_t& slot) {
    return slot.address.port != 0;
}

pingSlot_t* SlotOf(int number) {
    return number >= 0 && number < MAX_PING_REQUESTS && InUse(cl_browser.pings[number]) ? &cl_browser.pings[number]
                                                                                        : nullptr;
}

// The wrapping subtraction keeps the age right when the millisecond clock overflows.
int Age(const pingSlot_t& slot) {
    return Math_WrapSubtract(NET_Milliseconds(), slot.startTime);
}

// A free slot, or one that has had its answer or its chance; else the oldest.
pingSlot_t& ChooseSlot() {
    for (pingSlot_t& slot : cl_browser.pings) {
        if (!InUse(slot) || slot.time >= REUSABLE_AFTER_MSEC || (slot.time == 0 && Age(slot) >= REUSABLE_AFTER_MSEC))
            return slot;
    }
    // All slots are busy, so the longest-running one is given up, and its result with it.
    return *std::ranges::max_element(cl_browser.pings, {}, Age);
}

// Replacing the whole slot also resets time to 0, which means that no answer has come, and drops
// the old info.
void StartPing(pingSlot_t& slot, const netadr_t& address) {
    slot = {.address = address, .startTime = NET_Milliseconds()};
    NET_OutOfBandPrint(NS_CLIENT, address, "getinfo xxx");
}

bool IsPinged(const netadr_t& address) {
    return std::ranges::any_of(
        cl_browser.pings, [&](const pingSlot_t& slot) { return InUse(slot) && NET_CompareAdr(slot.address, address); });
}

// Pings what has no ping yet, and gives the servers that never answered the room of those that did not fit.
bool PingVisibleEntries(int source, int& used) {
    bool more = false;
    for (browserServer_t& server : CL_ServerList(source).InUse()) {
        if (!server.visible) continue;
        if (server.ping == PING_NOT_ASKED) {
            // `used` includes pings begun outside this list, since all share the same slots.
            if (used >= MAX_PING_REQUESTS) return true;
            // The entry can still read as not asked while its request is under way; this prevents
            // a second one.
            if (IsPinged(server.address)) continue;
            const auto free = std::ranges::find_if_not(cl_browser.pings, InUse);
            if (free != cl_browser.pings.end()) {
                StartPing(*free, server.address);
                ++used;
            }
            more = true;
        } else if (server.ping == 0 && source == LANSRC_GLOBAL && cl_browser.overflowCount > 0) {
            // The last overflow address replaces the silent server: with 3 left, index 2 is taken
            // and 2 remain. The new entry keeps the visibility and is pinged by a later call.
            server = {.address = cl_browser.overflow[--cl_browser.overflowCount],
                      .ping = PING_NOT_ASKED,
                      .visible = server.visible};
        }
    }
    return more;
}

}  // namespace

void CL_Ping_f() {
    const int count = Cmd_Argc();
    if (count != 2 && count != 3) {
        Com_Printf("usage: ping [-4|-6] <server>\n");
        return;
    }
    const std::optional<netadr_t> address = CL_ResolveServerArgument();
    if (!address) return;

    pingSlot_t& slot = ChooseSlot();
    CL_FillServerEntries(*address, nullptr, 0);
    StartPing(slot, *address);
}

void CL_GetPing(int number, std::string& address, int& time) {
    const pingSlot_t* slot = SlotOf(number);
    address.clear();
    time = 0;
    if (!slot) return;

    address = NET_AdrToStringWithPort(slot->address);
    time = slot->time;
    // An unanswered ping reports 0 until it times out, then its age. With maxPing at 50 that
    // happens after 100 ms, with 800 after 800 ms.
    if (time == 0 && Age(*slot) >= std::max(cl_vars.maxPing->intValue, SHORTEST_PING_TIMEOUT)) time = Age(*slot);
    // The entries get the slot's own time, so a timed-out server keeps 0 there, not the age
    // reported to the caller. PingVisibleEntries relies on that 0 to find servers to replace.
    CL_FillServerEntries(slot->address, slot->info.c_str(), slot->time);
}

std::string CL_GetPingInfo(int number) {
    const pingSlot_t* slot = SlotOf(number);
    return slot ? slot->info : "";
}

// Only the port is reset. The rest stays in the slot, out of reach of SlotOf, until StartPing
// overwrites it.
void CL_ClearPing(int number) {
    if (number >= 0 && number < MAX_PING_REQUESTS) cl_browser.pings[number].address.port = 0;
}

int CL_GetPingQueueCount() {
    return static_cast<int>(std::ranges::count_if(cl_browser.pings, InUse));
}

bool CL_UpdateVisiblePings(int source) {
    if (source < LANSRC_LOCAL || source > LANSRC_FAVORITES) return false;
    cl_browser.pingSource = source;

    int used = CL_GetPingQueueCount();
    // With every slot taken no ping can start, so the call only collects results below.
    bool more = used == MAX_PING_REQUESTS;
    if (!more) {
        // The unpinged view of the masters' list is only ever shown.
        if (source == LANSRC_GLOBAL_UNPINGED) return false;
        // Pings under way count as more to come, even when no entry needed a new one.
        more = PingVisibleEntries(source, used) || CL_GetPingQueueCount() > 0;
    }

    // Answered and timed-out slots make room for the next batch.
    for (int number = 0; number < MAX_PING_REQUESTS; ++number) {
        if (!SlotOf(number)) continue;
        std::string address;
        int time = 0;
        // This also writes the result into the server entries, so it must come before the slot is
        // cleared.
        CL_GetPing(number, address, time);
        // Still waiting, so the slot is kept for a later call.
        if (time == 0) continue;
        CL_ClearPing(number);
        more = true;
    }
    return more;
}
