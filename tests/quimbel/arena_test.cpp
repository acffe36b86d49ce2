// Fixed arenas and the arrays on them.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "quimbel/arena.h"
#include "quimbel/arena_array.h"

namespace {

using quimbel::Arena;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(FixedArena, AllocationUpToTheEndSucceedsAndOneByteMoreFailsWithBothLines) {
    Arena<10> arena;
    uint8_t* a = static_cast<uint8_t*>(arena.allocate(3));
    uint8_t* b = static_cast<uint8_t*>(arena.allocate(7));
    EXPECT_EQ(a, arena.start());
    EXPECT_EQ(b, a + 3);  // no alignment: blocks follow byte for byte
    EXPECT_EQ(arena.used(), 10u);
    // Releasing b rewinds the arena's top to a + 3, so 7 of the 10 bytes remain and the request
    // for 8 below fails by exactly one byte.
    arena.deallocate(b);
    CaptureStdout();
    EXPECT_THROW(arena.allocate(8), std::bad_alloc);
    EXPECT_EQ(GetCapturedStdout(), "Out of memory!\nTrying to allocate 8 bytes but only 7 are remaining.\n");
    // The failed request changes nothing: only a's 3 bytes stay in use.
    EXPECT_EQ(arena.used(), 3u);
}

TEST(FixedArena, ReleasingABlockReleasesEveryLaterOne) {
    Arena<32> arena;
    void* first = arena.allocate(4);
    void* second = arena.allocate(4);
    void* third = arena.allocate(4);
    // Releasing a block rewinds the top to that block's start, so freeing the first of three drops
    // the used count from 12 straight to 0.
    arena.deallocate(first);
    EXPECT_EQ(arena.used(), 0u);
    // Addresses at or above the already-rewound top are still accepted and change nothing.
    arena.deallocate(second);
    arena.deallocate(third);
    EXPECT_EQ(arena.used(), 0u);
    // After the rewind, the next block again starts at the arena's start.
    EXPECT_EQ(arena.allocate(1), first);
}

TEST(FixedArena, ReleasingTheEndIsAcceptedAndOneByteFurtherIsInvalid) {
    Arena<8> arena;
    arena.allocate(5);
    // end() is the upper bound of the accepted range; only addresses beyond it or before start()
    // are rejected.
    arena.deallocate(arena.end());
    EXPECT_EQ(arena.used(), 5u);
    CaptureStdout();
    EXPECT_THROW(arena.deallocate(arena.end() + 1), std::bad_alloc);
    EXPECT_THROW(arena.deallocate(arena.start() - 1), std::bad_alloc);
    std::string out = GetCapturedStdout();
    // rfind at position 0 only checks that the captured output begins with the prefix.
    EXPECT_EQ(out.rfind("Invalid dealloc: ", 0), 0u) << out;
    EXPECT_EQ(arena.used(), 5u);
}

TEST(ArenaArray, GrowsInPlaceWhileItsBlockIsTheTopmost) {
    Arena<64> arena;
    quimbel::ArenaArray<uint32_t, 100> array(arena);
    for (uint32_t i = 0; i < 10; ++i) array.push_back(i * 3);
    EXPECT_EQ(array.data(), arena.start());
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(array[i], i * 3);
    // Capacity 1, 2, 3, 4, 6, 9, 13: one block, extended in place.
    EXPECT_EQ(array.capacity(), 13u);
    // Each step grows by old / 2 but by at least one, so 9 becomes 13; 13 four-byte elements take
    // 52 of the 64 bytes.
    EXPECT_EQ(arena.used(), 13u * 4);
    // The array's block is the only one, so releasing it empties the arena.
    array.release();
    EXPECT_EQ(arena.used(), 0u);
}

// The arenas apply no alignment: an array placed after an odd-sized block keeps whole values.
TEST(ArenaArray, ElementsAtAnOddAddressKeepTheirValues) {
    Arena<64> arena;
    arena.allocate(3);
    quimbel::ArenaArray<uint32_t, 100> array(arena);
    for (uint32_t i = 0; i < 5; ++i) array.push_back(0x11111111u * (i + 1));
    // Three bytes past the start, each uint32 sits at an address that is not a multiple of four.
    EXPECT_EQ(array.data(), arena.start() + 3);
    std::vector<uint32_t> seen;
    for (uint32_t v : array) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555}));
    EXPECT_EQ(array.back(), 0x55555555u);
    array.pop_back();
    EXPECT_EQ(array[3], 0x44444444u);
}

TEST(ArenaArray, GrowingUnderAnotherBlockFailsLoudlyAndKeepsBothBlocks) {
    Arena<64> arena;
    quimbel::ArenaArray<uint32_t, 100> array(arena);
    // Reserving exactly 2 forces the third push to grow the block.
    array.reserve(2);
    array.push_back(7);
    array.push_back(8);
    // This block lies directly after the array's, so the array's block is no longer the topmost
    // and cannot be extended in place.
    auto* above = static_cast<uint32_t*>(arena.allocate(4));
    *above = 0xABCD;
    CaptureStdout();
    EXPECT_THROW(array.push_back(9), std::bad_alloc);
    EXPECT_NE(GetCapturedStdout().find("other blocks lie above it"), std::string::npos);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1], 8u);
    EXPECT_EQ(*above, 0xABCDu);
    arena.deallocate(above);
}

TEST(ArenaArray, RequestsAboveTheMaximumAreTooLong) {
    Arena<64> arena;
    quimbel::ArenaArray<uint8_t, 4> array(arena);
    try {
        // 5 is above the array's maximum of 4 elements.
        array.reserve(5);
        FAIL() << "no length error";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "vector too long");
    }
    for (int i = 0; i < 4; ++i) array.push_back(static_cast<uint8_t>(i));
    EXPECT_THROW(array.push_back(4), std::length_error);
    EXPECT_EQ(array.capacity(), 4u);  // growth stops at the maximum, not at old + old / 2
}

}  // namespace
