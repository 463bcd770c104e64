#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "common/hunk.h"
#include "common/zone.h"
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

    bool IsIntact() const { return std::ranges::count(bytes, fill) == std::ssize(bytes); }
};

filled_t Fill(void* start, size_t size, uint32_t fill, memTag_t tag = TAG_FREE) {
    const filled_t block = {{static_cast<uint8_t*>(start), size}, static_cast<uint8_t>(fill), tag};
    std::ranges::fill(block.bytes, block.fill);
    return block;
}

TEST_F(Memory, ZoneBlocksKeepTheirBytesAndAllComesBack) {
    std::vector<filled_t> blocks;
    for (int step = 0; step < 20000; ++step) {
        if (blocks.empty() || random() % 5 < 3) {
            const size_t size = step % 2500 == 0 ? 7 << 20 : random() % 300;
            const memTag_t tag = random() % 2 ? TAG_BOTLIB : TAG_RENDERER;
            blocks.push_back(Fill(Z_TagMalloc(size, tag), size, random(), tag));
        } else {
            std::swap(blocks[random() % blocks.size()], blocks.back());
            ASSERT_TRUE(blocks.back().IsIntact());
            Z_Free(blocks.back().bytes.data());
            blocks.pop_back();
        }
    }
    Z_CheckHeap();
    EXPECT_THAT(Test_Run("meminfo main"), AllOf(HasSubstr("main zone segment #2"), Not(HasSubstr("ERROR"))));

    EXPECT_EQ(Z_FreeTags(TAG_BOTLIB), std::ranges::count(blocks, TAG_BOTLIB, &filled_t::tag));
    for (const filled_t& block : blocks) ASSERT_TRUE(block.tag == TAG_BOTLIB || block.IsIntact());
    Z_FreeTags(TAG_RENDERER);
    Z_CheckHeap();
    EXPECT_THAT(Test_Run("meminfo"), HasSubstr("       0 bytes in 0 main zone blocks"));
}

TEST_F(Memory, ZoneMisuseIsNamed) {
    void* block = Z_TagMalloc(25, TAG_CLIENTS);
    EXPECT_EQ(Z_TaggedBytes(TAG_CLIENTS), 64u);
    Z_Free(block);
    Z_Free(Z_CopyString("7"));
    EXPECT_EQ(Test_ErrorOf([block] { Z_Free(block); }), "Z_Free: freed a freed pointer");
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
            ASSERT_TRUE((filled_t{{static_cast<uint8_t*>(block), size}, 0}.IsIntact()));
            permanent.push_back(Fill(block, size, random()));
        } else if (temporary.empty() || random() % 5 < 2) {
            temporary.push_back(Fill(Hunk_AllocateTempMemory(size), size, random()));
        } else {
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
        const TempBlock outlivesTheClear{100};
        Hunk_Alloc(1000, HUNK_HIGH);
        Hunk_ClearToMark();
    }
    EXPECT_EQ(Hunk_MemoryRemaining(), marked);

    for (const size_t size : {marked + 1, SIZE_MAX - 3}) {
        EXPECT_EQ(Test_Catch([size] { Hunk_Alloc(size, HUNK_ANY); }).value().code, ERROR_DROP);
        EXPECT_EQ(Test_Catch([size] { TempBlock{size}; }).value().code, ERROR_DROP);
    }
}

}  // namespace
