/*
 * Implements the bump allocator and the two process-wide arenas. Allocation advances the top, and
 * deallocation moves the top back to the given block. Both arenas are function-local statics that
 * hold their buffers inline.
 */
#include "quimbel/arena.h"

#include <cstdio>
#include <new>

namespace quimbel {

void* FixedArena::allocate(size_t n) {
    // Compared against the remaining room, which avoids computing top_ + n. For example, with
    // capacity 100 and 90 bytes used, n = 11 throws.
    if (n > capacity_ - used()) {
        std::printf("Out of memory!\n");
        std::printf("Trying to allocate %lu bytes but only %lu are remaining.\n", static_cast<unsigned long>(n),
                    static_cast<unsigned long>(capacity_ - used()));
        std::fflush(stdout);
        throw std::bad_alloc();
    }
    uint8_t* block = top_;
    top_ += n;
    return block;
}

void FixedArena::deallocate(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // end() itself is accepted, as the address a zero-byte allocation at a full arena returns.
    if (b > end() || b < start_) {
        std::printf("Invalid dealloc: %p < %p < %p\n", static_cast<void*>(start_), p, static_cast<void*>(end()));
        std::fflush(stdout);
        throw std::bad_alloc();
    }
    // A block already above the top leaves the top unchanged.
    if (b < top_) top_ = const_cast<uint8_t*>(b);
}

// Constructed on first call. The buffer is inside the object, so the arena needs no heap.
CodePool& code_pool() {
    static CodePool pool;
    return pool;
}

ScratchArena& scratch_arena() {
    static ScratchArena arena;
    return arena;
}

}  // namespace quimbel
