#pragma once
// A growable array whose storage is a block of one fixed arena. Elements are trivially copyable
// (records, pointers, guards) and never move: the arena is a stack, so an array grows only while
// its block is the arena's topmost, by extending that block in place. Growing a block that has
// others above it would have to release it under them (and the next allocation would overwrite
// the live array), so that fails loudly instead.
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "quimbel/arena.h"

namespace quimbel {

template <class T, uint32_t MaxElements>
class ArenaArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit ArenaArray(FixedArena& arena) : arena_(&arena) {}
    ~ArenaArray() { release(); }
    ArenaArray(const ArenaArray&) = delete;
    ArenaArray& operator=(const ArenaArray&) = delete;

    T* begin() const { return begin_; }
    T* end() const { return end_; }
    uint32_t size() const { return static_cast<uint32_t>(end_ - begin_); }
    uint32_t capacity() const { return static_cast<uint32_t>(cap_ - begin_); }
    bool empty() const { return end_ == begin_; }
    T& operator[](uint32_t i) const { return begin_[i]; }
    T& back() const { return end_[-1]; }

    void reserve(uint32_t n) {
        if (n > MaxElements) throw std::length_error("vector too long");
        if (n > capacity()) grow_to(n);
    }

    void push_back(const T& value) {
        if (end_ == cap_) {
            uint32_t size_now = size();
            if (size_now >= MaxElements) throw std::length_error("vector too long");
            uint32_t old = capacity();
            uint32_t grown = MaxElements - old / 2 < old ? MaxElements : old + old / 2;
            grow_to(grown < size_now + 1 ? size_now + 1 : grown);
        }
        *end_++ = value;
    }

    void pop_back() { --end_; }

    // Empties the array and keeps its block (module detach: nothing is released).
    void clear() { end_ = begin_; }

    // Gives the block back to the arena (with every block allocated after it).
    void release() {
        if (begin_ != nullptr) {
            T* block = begin_;
            begin_ = end_ = cap_ = nullptr;
            arena_->deallocate(block);
        }
    }

private:
    void grow_to(uint32_t n) {
        if (begin_ == nullptr) {
            begin_ = static_cast<T*>(arena_->allocate(sizeof(T) * n));
            end_ = begin_;
            cap_ = begin_ + n;
            return;
        }
        if (reinterpret_cast<uint8_t*>(cap_) != arena_->top()) {
            std::printf("Cannot grow an arena array from %u to %u elements: other blocks lie above it\n", capacity(), n);
            std::fflush(stdout);
            throw std::bad_alloc();
        }
        arena_->allocate(sizeof(T) * (n - capacity()));
        cap_ = begin_ + n;
    }

    FixedArena* arena_;
    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* cap_ = nullptr;
};

}  // namespace quimbel
