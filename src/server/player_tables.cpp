// The tables of status and locations. Colour codes take no room, so names are padded by hand.
#include <algorithm>

#include "base/color.h"
#include "base/print.h"
#include "server/game.h"
#include "server/operator.h"
#include "server/variables.h"

namespace {

// Bounds the text of one message; the "print" line that flush puts before it comes on top.
constexpr size_t MAX_LOCATIONS_PACKET = 1386;

const char* NameOf(const client_t& client) {
    return client.name;
}

const char* AddressOf(const client_t& client) {
    return NET_AdrToString(client.netchan.remoteAddress);
}

const char* CountryOf(const client_t& client) {
    return client.country;
}

// Starts from the title, so a column is never narrower than its heading. Lengths are printable
// ones: with the title "name" (4) and one player "^1Ranger" (6 without the colour code), the width
// is 6.
int ColumnWidth(const char* title, const char* (*cellOf)(const client_t&)) {
    int width = Str_PrintableLength(title);
    for (const client_t& client : svs.clients)
        if (client.state != CS_FREE) width = std::max(width, Str_PrintableLength(cellOf(client)));
    return width;
}

// The width must be at least the printable length of the name, or the count of spaces would go
// below zero and wrap to a huge size. ColumnWidth over the same clients ensures that. "^1Bob" at
// width 6 gets 3 spaces, where printf would count 5 bytes and add only 1.
std::string PaddedName(const client_t& client, int width) {
    return client.name + std::string(width - Str_PrintableLength(client.name), ' ');
}

std::string Dashes(int width) {
    return std::string(width, '-');
}

// Clients that are not fully in the game show their state in place of a ping.
const char* PingCell(const client_t& client) {
    switch (client.state) {
    case CS_PRIMED: return "PRM ";
    case CS_CONNECTED: return "CON ";
    case CS_ZOMBIE: return "ZMB ";
    default: return Str_FormatTemp("%4i ", std::min(client.ping, UNKNOWN_PING));
    }
}

}  // namespace

void SV_PrintStatus() {
    const int nameWidth = ColumnWidth("name", NameOf);
    const int addressWidth = ColumnWidth("address", AddressOf);

    Com_Printf("map: %s\n", sv_vars.mapname->text);
    Com_Printf("cl score ping %-*s %-*s rate\n", nameWidth, "name", addressWidth, "address");
    Com_Printf("-- ----- ---- %s %s -----\n", Dashes(nameWidth).c_str(), Dashes(addressWidth).c_str());
    for (const client_t& client : svs.clients) {
        if (client.state == CS_FREE) continue;

        const int slot = SV_ClientNum(client);
        // The ^7 after the name resets the colour, so that it does not run on into the address.
        Com_Printf("%2i %5i %s%s^7 %-*s %5i\n", slot, SV_GameClientNum(slot).persistant[0], PingCell(client),
                   PaddedName(client, nameWidth).c_str(), addressWidth, AddressOf(client), client.rate);
    }
    Com_Printf("\n");
}

void SV_ShowLocations(const client_t* reader) {
    const int nameWidth = ColumnWidth("Name", NameOf);
    const int countryWidth = ColumnWidth("Country", CountryOf);

    std::string text = Str_Format("\nID %-*s CC Country\n-- %s -- %s\n", nameWidth, "Name", Dashes(nameWidth).c_str(),
                                  Dashes(countryWidth).c_str());
    // Each message needs its own "print" line, and the text is emptied so that the next one starts
    // afresh.
    const auto flush = [&] {
        if (reader)
            NET_OutOfBandPrint(NS_SERVER, reader->netchan.remoteAddress, "print\n%s", text.c_str());
        else
            Com_Printf("%s", text.c_str());
        text.clear();
    };

    for (const client_t& client : svs.clients) {
        if (client.state == CS_FREE) continue;

        const std::string line = Str_Format("%2i %s^7 %2s %s\n", SV_ClientNum(client),
                                            PaddedName(client, nameWidth).c_str(), client.tld, client.country);
        // Sends what has gathered before a row would overflow it, so no row is split. With 1340
        // characters waiting, a row of 60 makes 1400 and goes into the next message.
        if (text.size() + line.size() > MAX_LOCATIONS_PACKET) flush();
        text += line;
    }
    // There is always something left here: the heading, or the row added last.
    flush();
}
