#pragma once
// Fixed byte arenas: statically allocated bump allocators that release in last-in-first-out
// order. The patch engine never touches the host's heap while host code is half-patched, and its
// trampolines live in memory whose size is known when the module is built.
#include <cstddef>
#include <cstdint>

namespace quimbel {

class FixedArena {
public:
    FixedArena(const FixedArena&) = delete;
    FixedArena& operator=(const FixedArena&) = delete;

    // n bytes at the top, unaligned. Exhaustion writes two lines to standard output and throws
    // std::bad_alloc.
    void* allocate(size_t n);
    // Releases p and every block allocated after it. A pointer outside the buffer writes a line
    // and throws std::bad_alloc; a block already above the top changes nothing.
    void deallocate(const void* p);

    size_t used() const { return static_cast<size_t>(top_ - start_); }
    size_t capacity() const { return capacity_; }
    uint8_t* start() const { return start_; }
    uint8_t* end() const { return start_ + capacity_; }
    uint8_t* top() const { return top_; }

protected:
    FixedArena(uint8_t* buffer, size_t capacity) : start_(buffer), capacity_(capacity), top_(buffer) {}

private:
    uint8_t* start_;
    size_t capacity_;
    uint8_t* top_;
};

template <size_t Capacity>
class Arena : public FixedArena {
public:
    Arena() : FixedArena(storage_, Capacity) {}

private:
    uint8_t storage_[Capacity];
};

// The trampolines (12,354 bytes), the 342 patch records (4,104) and the nine lists' pointers
// (1,368): exactly full once the module is attached with the complete fragment set.
inline constexpr size_t kCodePoolCapacity = 17826;
inline constexpr size_t kTrampolineRoom = 12354;
// One patched call's guard array and saved host bytes; the largest call (player slot 10) needs
// 1,776 + 1,548 bytes, all 342 sites at once 2,736 + 2,449.
inline constexpr size_t kScratchArenaCapacity = 41480;

using CodePool = Arena<kCodePoolCapacity>;
using ScratchArena = Arena<kScratchArenaCapacity>;

CodePool& code_pool();
ScratchArena& scratch_arena();

}  // namespace quimbel
