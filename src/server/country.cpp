/*
 * Finds the country code of an address by a binary search in a table of address ranges, which is
 * read from a file at the first lookup that needs it. LAN addresses and those that are not NA_IP
 * are answered without the table. The search relies on ranges that are sorted and do not overlap,
 * which MayFollow checks entry by entry during loading.
 */
#include "server/country.h"

#include <algorithm>
#include <vector>

#include "base/byte_reader.h"
#include "base/print.h"
#include "base/text.h"
#include "filesystem/files.h"

namespace {

constexpr const char* TABLE_FILE = "ip4db.dat";

// The file holds all the ranges, big-endian, and then all the codes.
using fileRange_t = std::array<uint32_t, 2>;
using code_t = std::array<char, 2>;
// 10 bytes: a file of 30 holds three entries, with 24 bytes of ranges followed by 6 of codes.
constexpr int ENTRY_BYTES = sizeof(fileRange_t) + sizeof(code_t);

struct countryRange_t {
    uint32_t first;
    uint32_t last;
    code_t code;
};

struct {
    bool loaded = false;  // also when the file proved unsound, so that it is not read for every client
    std::vector<countryRange_t> ranges;
} table;

// A `previousLast` of 0 stands for no range before this one.
bool MayFollow(const countryRange_t& range, uint32_t previousLast) {
    return range.first <= range.last && (previousLast == 0 || range.first > previousLast) &&
           std::ranges::all_of(range.code, Char_IsUpper);
}

std::vector<countryRange_t> ParseRanges(std::span<const uint8_t> bytes) {
    ByteReader file{bytes};
    const auto count = static_cast<int>(bytes.size() / ENTRY_BYTES);
    const auto bounds = file.ReadArray<fileRange_t>(count);
    const auto codes = file.ReadArray<code_t>(count);

    std::vector<countryRange_t> ranges;
    for (int i = 0; i < count; ++i) {
        const countryRange_t range = {Endian_Swap32(bounds[i][0]), Endian_Swap32(bounds[i][1]), codes[i]};
        if (!MayFollow(range, ranges.empty() ? 0 : ranges.back().last)) {
            Com_Printf("^3invalid ip4db entry #%i: range=[%08x..%08x], tld=%c%c\n", i, range.first, range.last,
                       range.code[0], range.code[1]);
            // One bad entry discards the whole table, as the search could not trust the order of
            // the rest.
            return {};
        }
        ranges.push_back(range);
    }
    Com_Printf("ip4db: %i entries loaded\n", count);
    return ranges;
}

void SV_LoadIP4DB() {
    const File file = FS_SV_FOpenFileRead(TABLE_FILE);
    if (!file) return;
    if (file.Length() <= 0 || file.Length() % ENTRY_BYTES != 0) {
        Com_DevPrintf("%s(%s): invalid file size %i\n", __func__, TABLE_FILE, file.Length());
        return;
    }

    std::vector<uint8_t> bytes(file.Length());
    if (FS_Read(bytes, file) == file.Length()) table = {true, ParseRanges(bytes)};
}

}  // namespace

std::string SV_CountryCode(const netadr_t& address) {
    if (NET_IsLANAdr(address)) return LAN_COUNTRY_CODE;
    if (address.type != NA_IP) return "";
    if (!table.loaded) SV_LoadIP4DB();

    const uint32_t ip = Endian_Swap32(Bytes_Load<uint32_t>(address.ip.data()));
    // Finds the first range that does not end before the address. With ranges 10 to 19 and 30 to
    // 39, 25 finds the second, starts before it and so lies in a gap.
    const auto range = std::ranges::lower_bound(table.ranges, ip, {}, &countryRange_t::last);
    if (range == table.ranges.end() || ip < range->first) return "";
    return {range->code.begin(), range->code.end()};
}

void SV_FreeCountryTable() {
    table = {};
}
