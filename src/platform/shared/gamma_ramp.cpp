/*
 * Builds the 16-bit ramp for a monitor from a byte table, and judges a ramp that a monitor
 * reported before it is used for restoring.
 */
#include "platform/shared/gamma_ramp.h"

#include <algorithm>

#include "base/print.h"

namespace {

// Spreads a byte over the whole word: 0xff * 0x101 is 0xffff.
constexpr int BYTE_TO_WORD = 0x101;
constexpr int LINEAR_STEP = 0x100;
constexpr int HALF_BRIGHTNESS = 0x8000;
constexpr int MIDDLE_LIMIT = 0xfe00;
constexpr size_t DARK_ENTRIES = GAMMA_TABLE_SIZE / 2;

// No desktop's own ramp is at full brightness this early.
constexpr size_t TELLTALE_ENTRY = 181;

int HighByte(uint16_t entry) {
    return entry / LINEAR_STEP;
}

}  // namespace

gammaChannel_t Gamma_BuildChannel(gammaTable_t table) {
    gammaChannel_t channel;
    int previous = 0;
    for (size_t i = 0; i < channel.size(); ++i) {
        int entry = table[i] * BYTE_TO_WORD;
        // The limit climbs with the index: entry 0 may reach 0x8000, entry 64 0xc000, and entry
        // 127 would get 0xff00 but stops at 0xfe00.
        if (i < DARK_ENTRIES)
            entry = std::min({entry, HALF_BRIGHTNESS + LINEAR_STEP * static_cast<int>(i), MIDDLE_LIMIT});
        // A channel never falls: where the table dips, the highest entry so far is repeated.
        previous = std::max(previous, entry);
        channel[i] = static_cast<uint16_t>(previous);
    }
    return channel;
}

bool Gamma_CheckSavedRamp(gammaRamp_t& ramp) {
    const bool rises = std::ranges::all_of(
        ramp, [](const gammaChannel_t& channel) { return HighByte(channel.front()) < HighByte(channel.back()); });
    if (!rises) Com_Printf("^3WARNING: device has broken gamma support\n");

    // Looks at red alone. The answer in `rises` is already taken, so it describes the reported
    // ramp and not the linear replacement.
    if (HighByte(ramp.front()[TELLTALE_ENTRY]) == UINT8_MAX) {
        Com_Printf("^3WARNING: suspicious gamma tables, using linear ramp for restoration\n");
        for (gammaChannel_t& channel : ramp) {
            for (size_t i = 0; i < channel.size(); ++i) channel[i] = static_cast<uint16_t>(i * LINEAR_STEP);
        }
    }
    return rises;
}
