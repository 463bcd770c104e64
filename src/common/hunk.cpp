/*
 * Serves permanent and temporary memory from opposite ends of one block, each end growing towards
 * the other. The two roles may trade ends, but only while no temporary memory is held, so
 * permanent blocks never land on top of temporary ones. Permanent memory goes back in bulk, to the
 * mark or completely, while temporary blocks are popped one by one. Each bulk clearing starts a
 * new era, by which the owner of a temporary block knows that its memory is already gone. Bytes
 * that are not handed out stay poisoned.
 */
#include "common/hunk.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/command.h"
#include "common/hooks.h"
#include "common/poison.h"
#include "common/zone_layout.h"

namespace {

constexpr size_t PERMANENT_ALIGNMENT = 64;
constexpr size_t TEMP_ALIGNMENT = 8;
constexpr uint32_t TEMP_MAGIC = 0x89537892;
// Written over the magic on freeing, so that a second free of a block still lying in the stack
// fails the check.
constexpr uint32_t TEMP_FREED_MAGIC = 0x89537893;

// Byte counts from one end.
struct hunkUsage_t {
    // For each end mark <= permanent <= temp holds. The last includes the permanent bytes: with
    // permanent at 640 and temp at 704, temporary blocks take 64.
    size_t mark = 0;
    size_t permanent = 0;
    size_t temp = 0;
    size_t tempHighwater = 0;

    // What temporary blocks have paged in, and permanent ones can use for nothing.
    int64_t TouchedRoom() const { return static_cast<int64_t>(tempHighwater - permanent); }
};

struct tempHeader_t {
    // The header's 8 bytes equal TEMP_ALIGNMENT, which keeps the memory behind it aligned.
    uint32_t magic;
    uint32_t size;  // with this header
};

struct {
    processMemory_t storage;
    std::span<uint8_t> bytes;
    hunkUsage_t low;
    hunkUsage_t high;
    hunkUsage_t* permanentEnd = &low;
    hunkUsage_t* tempEnd = &high;
    int liveTempBlocks = 0;
    unsigned era = 0;
} hunk;

// The address of the bytes that lie between two counts of an end.
uint8_t* AddressOf(const hunkUsage_t& end, size_t from, size_t to) {
    // The high end counts downwards: in a hunk of 1048576 bytes its first 64 start at offset
    // 1048512, those of the low end at 0.
    return hunk.bytes.data() + (&end == &hunk.low ? from : hunk.bytes.size() - to);
}

// The count must not exceed end.temp. The permanent count is left to the caller.
void ShrinkTo(hunkUsage_t& end, size_t count) {
    Mem_Poison(AddressOf(end, count, end.temp), end.temp - count);
    end.temp = count;
}

// Returns the start of the new block, of which only `usable` bytes may be touched.
uint8_t* Grow(hunkUsage_t& end, size_t size, size_t usable) {
    uint8_t* block = AddressOf(end, end.temp, end.temp + size);
    end.temp += size;
    Mem_Unpoison(block, usable);
    return block;
}

// A request too large for any hunk stays as it is, so that nothing wraps.
size_t RoundedRequest(size_t size, size_t alignment, size_t header) {
    // 100 permanent bytes become 128; 13 temporary ones become 16 and, with the header, 24.
    return size > INT32_MAX ? size : Math_RoundUp(size, alignment) + header;
}

void SwapEndsIfWorthwhile() {
    const bool tempInUse = hunk.tempEnd->temp != hunk.tempEnd->permanent;
    // Permanent data moves to the end where temporary blocks have touched more memory than it
    // could reuse at its own. If the temporary end has a highwater of 4096 and nothing permanent,
    // and the other has 1024 permanent and a highwater of 0, then 4096 > -1024 and they swap.
    if (!tempInUse && hunk.tempEnd->TouchedRoom() > hunk.permanentEnd->TouchedRoom()) {
        std::swap(hunk.tempEnd, hunk.permanentEnd);
    }
}

void ForgetTempBlocks() {
    hunk.liveTempBlocks = 0;
    ++hunk.era;
}

void PrintEnd(const char* name, const hunkUsage_t& end) {
    Com_Printf("%8zu %s mark\n", end.mark, name);
    Com_Printf("%8zu %s permanent\n", end.permanent, name);
    if (end.temp != end.permanent) Com_Printf("%8zu %s temp\n", end.temp, name);
    Com_Printf("%8zu %s tempHighwater\n\n", end.tempHighwater, name);
}

}  // namespace

void Hunk_Init(int megs) {
    const size_t size = static_cast<size_t>(megs) << 20;
    // The extra 64 bytes leave room to move the start up to an aligned address. A negative count
    // of megabytes turns into a huge size and is refused like one that is too large.
    hunk.storage.reset(size <= INT32_MAX ? static_cast<uint8_t*>(std::calloc(size + PERMANENT_ALIGNMENT, 1)) : nullptr);
    hunk.bytes = {};
    // The counts must be zero before Hunk_Clear, which poisons by them and would otherwise apply
    // old ones to the new block.
    hunk.low = hunk.high = {};
    if (!hunk.storage) Com_Error(ERROR_FATAL, "Hunk data failed to allocate %i megs", megs);

    const auto address = reinterpret_cast<uintptr_t>(hunk.storage.get());
    hunk.bytes = {hunk.storage.get() + (Math_RoundUp(address, PERMANENT_ALIGNMENT) - address), size};
    Mem_Poison(hunk.bytes.data(), size);

    Hunk_Clear();
    Cmd_AddCommand("meminfo", Com_Meminfo_f);
}

size_t Hunk_MemoryRemaining() {
    return hunk.bytes.size() - hunk.low.temp - hunk.high.temp;
}

void* Hunk_Alloc(size_t size, hunkPreference_t preference) {
    if (!hunk.storage) Com_Error(ERROR_FATAL, "Hunk_Alloc: Hunk memory system not initialized");

    const hunkPreference_t current = hunk.permanentEnd == &hunk.low ? HUNK_LOW : HUNK_HIGH;
    // HUNK_ANY equals neither end, so it always lets the swap be considered.
    if (preference != current) SwapEndsIfWorthwhile();

    const size_t rounded = RoundedRequest(size, PERMANENT_ALIGNMENT, 0);
    if (rounded > Hunk_MemoryRemaining()) Com_Error(ERROR_DROP, "Hunk_Alloc failed on %zu", rounded);

    // Only the requested bytes are opened; the padding up to 64 stays poisoned.
    uint8_t* block = Grow(*hunk.permanentEnd, rounded, size);
    hunk.permanentEnd->permanent += rounded;
    // The room may have held temporary data before, so calloc's zeros cannot be relied on.
    return std::memset(block, 0, size);
}

void* Hunk_AllocateTempMemory(size_t size) {
    // Before Hunk_Init the zone steps in. Freeing chooses by the same test, so such a block must
    // be returned before the hunk exists.
    if (!hunk.storage) return Z_Malloc(size);
    SwapEndsIfWorthwhile();

    const size_t rounded = RoundedRequest(size, TEMP_ALIGNMENT, sizeof(tempHeader_t));
    if (rounded > Hunk_MemoryRemaining()) Com_Error(ERROR_DROP, "Hunk_AllocateTempMemory: failed on %zu", rounded);

    hunkUsage_t& end = *hunk.tempEnd;
    auto* header =
        new (Grow(end, rounded, sizeof(tempHeader_t) + size)) tempHeader_t{TEMP_MAGIC, static_cast<uint32_t>(rounded)};
    end.tempHighwater = std::max(end.tempHighwater, end.temp);
    ++hunk.liveTempBlocks;
    return header + 1;
}

void Hunk_FreeTempMemory(void* pointer) {
    if (!hunk.storage) {
        Z_Free(pointer);
        return;
    }

    tempHeader_t* header = static_cast<tempHeader_t*>(pointer) - 1;
    if (header->magic != TEMP_MAGIC) Com_Error(ERROR_FATAL, "Hunk_FreeTempMemory: bad magic");
    header->magic = TEMP_FREED_MAGIC;
    --hunk.liveTempBlocks;

    hunkUsage_t& end = *hunk.tempEnd;
    const size_t below = end.temp - header->size;
    // Only the newest block gives its room back. If A is freed before B, A's room stays taken even
    // after B goes, until Hunk_ClearTempMemory finds no live block.
    if (static_cast<void*>(header) == AddressOf(end, below, end.temp)) {
        ShrinkTo(end, below);
    } else {
        Com_Printf("Hunk_FreeTempMemory: not the final block\n");
    }
}

void Hunk_ClearTempMemory() {
    if (hunk.storage && hunk.liveTempBlocks == 0) ShrinkTo(*hunk.tempEnd, hunk.tempEnd->permanent);
}

TempBlock::TempBlock(size_t size)
    : bytes_{static_cast<uint8_t*>(Hunk_AllocateTempMemory(size)), size}, era_{hunk.era} {}

TempBlock& TempBlock::operator=(TempBlock&& other) noexcept {
    // Takes over the block held so far and frees it on leaving, after the new one is in place. The
    // inner exchange empties the source first, so moving a block onto itself keeps it. Assigning a
    // newly allocated block frees the older one out of order.
    TempBlock old;
    old.bytes_ = std::exchange(bytes_, std::exchange(other.bytes_, {}));
    old.era_ = std::exchange(era_, other.era_);
    return *this;
}

TempBlock::~TempBlock() {
    // After a clearing the address may belong to someone else, so a block from an earlier era is
    // left alone.
    if (*this && era_ == hunk.era) Hunk_FreeTempMemory(bytes_.data());
}

void Hunk_SetMark() {
    hunk.low.mark = hunk.low.permanent;
    hunk.high.mark = hunk.high.permanent;
}

bool Hunk_CheckMark() {
    return hunk.low.mark != 0 || hunk.high.mark != 0;
}

void Hunk_ClearToMark() {
    for (hunkUsage_t* end : {&hunk.low, &hunk.high}) {
        // Temporary blocks go too, on both ends. The highwater stays, as the memory remains
        // touched. Without a mark the count is 0 and everything goes.
        ShrinkTo(*end, end->mark);
        end->permanent = end->mark;
    }
    ForgetTempBlocks();
}

void Hunk_Clear() {
    // Users are stopped while their memory is still readable, and told to forget it once it is
    // gone.
    com_hooks.stopHunkUsers();

    for (hunkUsage_t* end : {&hunk.low, &hunk.high}) {
        // Poisons by the old count, so it has to precede the reset.
        ShrinkTo(*end, 0);
        *end = {};
    }
    hunk.permanentEnd = &hunk.low;
    hunk.tempEnd = &hunk.high;
    ForgetTempBlocks();
    Com_Printf("Hunk_Clear: reset the hunk ok\n");

    com_hooks.forgetHunkUsers();
}

void Com_Meminfo_f() {
    Com_Printf("%8zu bytes total hunk\n\n", hunk.bytes.size());
    PrintEnd("low", hunk.low);
    PrintEnd("high", hunk.high);

    // An end whose permanent data has outgrown its highwater gives a negative number, which must
    // not reduce the other end's share.
    const size_t unused = std::max<int64_t>(hunk.low.TouchedRoom(), 0) + std::max<int64_t>(hunk.high.TouchedRoom(), 0);
    Com_Printf("%8zu total hunk in use\n", hunk.low.permanent + hunk.high.permanent);
    Com_Printf("%8zu unused highwater\n\n", unused);

    const auto asksFor = [](const char* zone) {
        return Str_EqualNoCase(Cmd_Argv(1), zone) || Str_EqualNoCase(Cmd_Argv(1), "all");
    };
    Z_PrintUsage(asksFor("main"), asksFor("small"));
}
