/*
 * Puts the zone and hunk allocators under long random traffic and checks that no block loses its
 * bytes and that all memory returns. Blocks are filled with one byte each and checked again before
 * they are released. A second zone test runs every request past a model of the placement rules as
 * well, and the two must agree on each address. The shorter tests cover misuse, marks and requests
 * that are too large. The random numbers have a fixed seed, so a failure repeats at the same step.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <vector>

#include "base/bytes.h"
#include "common/hunk.h"
#include "common/poison.h"
#include "common/zone.h"
#include "common/zone_layout.h"
#include "support/test_core.h"

using testing::HasSubstr;

namespace {

struct Memory : testing::Test {
    TestCore core;
    std::mt19937 random{1};
};

// A block filled with one byte, which no other block may disturb.
struct filled_t {
    std::span<uint8_t> bytes;
    uint8_t fill;
    memTag_t tag = TAG_FREE;

    // An empty block counts as intact, since zero matches equal zero bytes; requests of size 0 do
    // occur in the tests.
    bool IsIntact() const { return std::ranges::count(bytes, fill) == std::ssize(bytes); }
};

// Only the low byte of `fill` is kept, so a raw random number may be passed.
filled_t Fill(void* start, size_t size, uint32_t fill, memTag_t tag = TAG_FREE) {
    const filled_t block = {{static_cast<uint8_t*>(start), size}, static_cast<uint8_t>(fill), tag};
    std::ranges::fill(block.bytes, block.fill);
    return block;
}

TEST_F(Memory, ZoneBlocksKeepTheirBytesAndAllComesBack) {
    std::vector<filled_t> blocks;
    for (int step = 0; step < 20000; ++step) {
        // Three steps in five allocate, so the number of live blocks grows and holes open among
        // them.
        if (blocks.empty() || random() % 5 < 3) {
            // Every 2500th step may ask for 7 MiB, and step 0 surely does, because there is
            // nothing to free yet. This drives the zone past its first segment, as the check for
            // segment #2 requires.
            const size_t size = step % 2500 == 0 ? 7 << 20 : random() % 300;
            const memTag_t tag = random() % 2 ? TAG_BOTLIB : TAG_RENDERER;
            blocks.push_back(Fill(Z_TagMalloc(size, tag), size, random(), tag));
        } else {
            // Swapping a random block to the end makes the order of release random while removal
            // from the vector stays cheap.
            std::swap(blocks[random() % blocks.size()], blocks.back());
            ASSERT_TRUE(blocks.back().IsIntact());
            Z_Free(blocks.back().bytes.data());
            blocks.pop_back();
        }
    }
    Z_CheckHeap();
    EXPECT_THAT(Test_Run("meminfo main"), AllOf(HasSubstr("main zone segment #2"), Not(HasSubstr("ERROR"))));

    EXPECT_EQ(Z_FreeTags(TAG_BOTLIB), std::ranges::count(blocks, TAG_BOTLIB, &filled_t::tag));
    // The tag is tested first because the TAG_BOTLIB blocks have just been released and their
    // bytes may not be read.
    for (const filled_t& block : blocks) ASSERT_TRUE(block.tag == TAG_BOTLIB || block.IsIntact());
    Z_FreeTags(TAG_RENDERER);
    Z_CheckHeap();
    EXPECT_THAT(Test_Run("meminfo"), HasSubstr("       0 bytes in 0 main zone blocks"));
}

// The main zone's blocks as the rules place them, kept apart from the allocator: the most recently freed block that
// fits, from the request's size class upwards; a split when 64 bytes or more are left over; merging with free
// neighbours. It starts from the zone's own blocks and lists.
class zoneModel_t {
public:
    struct block_t {
        // The whole block with its header, so start plus size is the address just after it.
        int32_t size;
        bool free;
        friend bool operator==(const block_t&, const block_t&) = default;
    };
    using blocks_t = std::map<const uint8_t*, block_t>;

    // The main zone's real blocks, by address.
    static blocks_t BlocksOf(memZone_t& zone) {
        blocks_t blocks;
        // The list is a ring through `zone.blocks`, which is its end and no block itself. Markers
        // are left out, so neighbours in the map need not touch in memory.
        for (zoneBlock_t* block = zone.blocks.next; block != &zone.blocks; block = block->next) {
            if (!block->IsMarker()) blocks[block->Start()] = {block->size, block->IsFree()};
        }
        return blocks;
    }

    explicit zoneModel_t(memZone_t& zone) : blocks_{BlocksOf(zone)} {
        // Going from the head by `newer` visits the oldest block first, which leaves the newest at
        // the back of each vector. The links lie straight behind the header, hence the
        // subtraction.
        for (size_t list = 0; list < lists_.size(); ++list) {
            freeLinks_t& head = zone.freeLists[list];
            for (freeLinks_t* links = head.newer; links != &head; links = links->newer) {
                lists_[list].push_back(reinterpret_cast<const uint8_t*>(links) - sizeof(zoneBlock_t));
            }
        }
    }

    // The header that a request of `size` bytes takes, or null where the zone would have to grow.
    const uint8_t* Allocate(size_t size) {
        // A request of 25 bytes gives 68 / 8 * 8 = 64. Below 16 bytes the result is fixed at 56,
        // the same as for 16, so that the two free-list links fit once the block is released.
        const int32_t needed = size < 16 ? 56 : static_cast<int32_t>((size + 43) / 8 * 8);
        for (size_t list = ClassOf(needed); list < lists_.size(); ++list) {
            const auto newest = std::find_if(lists_[list].rbegin(), lists_[list].rend(),
                                             [&](const uint8_t* start) { return blocks_[start].size >= needed; });
            if (newest == lists_[list].rend()) continue;

            const uint8_t* start = *newest;
            // A reverse iterator's base lies one element further on, so it is advanced once to
            // erase the element it refers to.
            lists_[list].erase(std::next(newest).base());
            block_t& block = blocks_[start];
            // With 200 bytes free and 64 needed, the front 64 are used and 136 go back as a free
            // block. With 120 free, the 56 left over stay part of the block. `block` remains valid
            // through AddFree because inserting into a map moves no element.
            if (block.size - needed >= 64) {
                AddFree(start + needed, block.size - needed);
                block.size = needed;
            }
            block.free = false;
            return start;
        }
        return nullptr;
    }

    // The block must be known to the model and in use.
    void Free(const uint8_t* start) {
        auto block = blocks_.find(start);
        block->second.free = true;
        if (block != blocks_.begin()) {
            const auto prev = std::prev(block);
            // Being next in the map is not enough: the end of one block has to be the start of the
            // other, or blocks on both sides of a marker would be joined.
            if (prev->second.free && prev->first + prev->second.size == start) {
                // Unlist finds the list by the block's present size, so it has to come before the
                // size changes.
                Unlist(prev->first);
                prev->second.size += block->second.size;
                blocks_.erase(block);
                block = prev;
            }
        }
        const auto next = std::next(block);
        if (next != blocks_.end() && next->second.free && block->first + block->second.size == next->first) {
            Unlist(next->first);
            block->second.size += next->second.size;
            blocks_.erase(next);
        }
        // The merged block joins the list of its new size as the newest, so it is the first to be
        // tried there.
        lists_[ClassOf(block->second.size)].push_back(block->first);
    }

    const blocks_t& Blocks() const { return blocks_; }

private:
    // Class 0 goes up to 64 bytes, class 1 up to 128 and class 2 holds the rest: 56 gives 0, 72
    // gives 1, 136 gives 2.
    static size_t ClassOf(int32_t size) { return (size > 64) + (size > 128); }

    void AddFree(const uint8_t* start, int32_t size) {
        blocks_[start] = {size, true};
        lists_[ClassOf(size)].push_back(start);
    }

    void Unlist(const uint8_t* start) { std::erase(lists_[ClassOf(blocks_[start].size)], start); }

    blocks_t blocks_;
    std::array<std::vector<const uint8_t*>, 3> lists_;  // oldest first
};

// Freed data reads 0xAA past the free-list links, which a release writes over the first 16 bytes.
bool IsFilledAfterFree(uint8_t* start, int32_t size) {
    uint8_t* filled = start + sizeof(zoneBlock_t) + sizeof(freeLinks_t);
    const size_t length = start + size - filled;
    // Released memory is poisoned, so it has to be opened for this reading and closed again
    // afterwards.
    Mem_Unpoison(filled, length);
    const bool intact = std::all_of(filled, filled + length, [](uint8_t byte) { return byte == 0xaa; });
    Mem_Poison(filled, length);
    return intact;
}

TEST_F(Memory, ZoneChoosesAndMergesAsTheRulesSay) {
    // Taken before the first request, since the model follows the zone only from the state it was
    // given.
    zoneModel_t model{Z_MainZone()};
    std::vector<void*> live;
    for (int step = 0; step < 6000; ++step) {
        if (live.size() < 50 || random() % 2) {
            // Mostly small requests, with one in sixteen ranging up to 2047 bytes and now and then
            // one of 20000, so all three lists are used.
            const size_t size = step % 1000 == 0 ? 20000 : random() % (random() % 16 ? 128 : 2048);
            const uint8_t* expected = model.Allocate(size);
            ASSERT_NE(expected, nullptr) << "the test must not grow the zone";
            live.push_back(Z_TagMalloc(size, TAG_GENERAL));
            ASSERT_EQ(static_cast<uint8_t*>(live.back()) - sizeof(zoneBlock_t), expected) << "at step " << step;
        } else {
            std::swap(live[random() % live.size()], live.back());
            auto* start = static_cast<uint8_t*>(live.back()) - sizeof(zoneBlock_t);
            // Read before the release, which may merge the block with its neighbours and change
            // the sizes recorded in the headers.
            const int32_t size = Bytes_Load<int32_t>(start + offsetof(zoneBlock_t, size));
            Z_Free(live.back());
            live.pop_back();
            model.Free(start);
            ASSERT_TRUE(IsFilledAfterFree(start, size)) << "at step " << step;
        }
    }
    EXPECT_EQ(zoneModel_t::BlocksOf(Z_MainZone()), model.Blocks());
    Z_CheckHeap();
}

TEST_F(Memory, ZoneMisuseIsNamed) {
    void* block = Z_TagMalloc(25, TAG_CLIENTS);
    // By the model's formula above, 25 bytes make a block of 64.
    EXPECT_EQ(Z_TaggedBytes(TAG_CLIENTS), 64u);
    Z_Free(block);
    Z_Free(Z_CopyString("7"));
    EXPECT_EQ(Test_ErrorOf([block] { Z_Free(block); }), "Z_Free: freed a freed pointer");
    // By the model's rounding, -8 would come to (-8 + 43) / 8 * 8 = 32, a harmless looking size,
    // yet the request has to be refused.
    EXPECT_THAT(Test_ErrorOf([] { Z_Malloc(-8); }), HasSubstr("Z_Malloc: failed on allocation"));
}

TEST_F(Memory, HunkBlocksNeverOverlap) {
    const size_t empty = Hunk_MemoryRemaining();
    std::vector<filled_t> permanent;
    std::vector<filled_t> temporary;
    for (int step = 0; step < 3000; ++step) {
        const size_t size = random() % 5000;
        if (random() % 3 == 0) {
            void* block = Hunk_Alloc(size, static_cast<hunkPreference_t>(random() % 3));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
            // Hunk memory has to arrive zeroed, so a filled_t with fill 0 is used as the check.
            ASSERT_TRUE((filled_t{{static_cast<uint8_t*>(block), size}, 0}.IsIntact()));
            permanent.push_back(Fill(block, size, random()));
        } else if (temporary.empty() || random() % 5 < 2) {
            temporary.push_back(Fill(Hunk_AllocateTempMemory(size), size, random()));
        } else {
            // Temporary blocks are released newest first, unlike the zone blocks above.
            ASSERT_TRUE(temporary.back().IsIntact());
            Hunk_FreeTempMemory(temporary.back().bytes.data());
            temporary.pop_back();
        }
    }
    EXPECT_TRUE(std::ranges::all_of(permanent, &filled_t::IsIntact));
    EXPECT_EQ(Test_TakeOutput(), "");
    Hunk_Clear();
    EXPECT_EQ(Hunk_MemoryRemaining(), empty);
}

TEST_F(Memory, HunkReturnsToItsMarkAndRefusesTooMuch) {
    Hunk_Alloc(1, HUNK_LOW);
    Hunk_SetMark();
    const size_t marked = Hunk_MemoryRemaining();
    {
        // Its destructor runs after Hunk_ClearToMark, at the end of the scope. That late release
        // must not alter the amount remaining.
        const TempBlock outlivesTheClear{100};
        Hunk_Alloc(1000, HUNK_HIGH);
        Hunk_ClearToMark();
    }
    EXPECT_EQ(Hunk_MemoryRemaining(), marked);

    // One byte more than there is, and a size so close to the maximum that rounding it up would
    // wrap round to a small number. Both have to raise ERROR_DROP from either end of the hunk.
    for (const size_t size : {marked + 1, SIZE_MAX - 3}) {
        EXPECT_EQ(Test_Catch([size] { Hunk_Alloc(size, HUNK_ANY); }).value().code, ERROR_DROP);
        EXPECT_EQ(Test_Catch([size] { TempBlock{size}; }).value().code, ERROR_DROP);
    }
}

}  // namespace
