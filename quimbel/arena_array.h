#pragma once
// A growable array whose storage is a block of one fixed arena. Elements are trivially copyable
// (records, pointers, guards) and never move: the arena is a stack, so an array grows only while
// its block is the arena's topmost, by extending that block in place. Growing a block that has
// others above it would have to release it under them (and the next allocation would overwrite
// the live array), so that fails loudly instead.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "quimbel/arena.h"

namespace quimbel {

// The arenas apply no alignment (blocks follow one another byte for byte), so an element may lie
// at any address: elements are copied in and out as bytes, never reached through a T* that
// could be misaligned.
template <class T, uint32_t MaxElements>
class ArenaArray {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr uint32_t kSize = sizeof(T);

public:
    // Iterates by value.
    class Iterator {
    public:
        explicit Iterator(const uint8_t* at) : at_(at) {}
        T operator*() const { return load(at_); }
        Iterator& operator++() {
            at_ += kSize;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        const uint8_t* at_;
    };

    explicit ArenaArray(FixedArena& arena) : arena_(&arena) {}
    ~ArenaArray() { release(); }
    ArenaArray(const ArenaArray&) = delete;
    ArenaArray& operator=(const ArenaArray&) = delete;

    Iterator begin() const { return Iterator(begin_); }
    Iterator end() const { return Iterator(end_); }
    uint32_t size() const { return static_cast<uint32_t>(end_ - begin_) / kSize; }
    uint32_t capacity() const { return static_cast<uint32_t>(cap_ - begin_) / kSize; }
    bool empty() const { return end_ == begin_; }
    T operator[](uint32_t i) const { return load(begin_ + i * kSize); }
    T back() const { return load(end_ - kSize); }
    // Where element i lives in the arena.
    void* address(uint32_t i) const { return begin_ + i * kSize; }
    uint8_t* data() const { return begin_; }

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
        std::memcpy(end_, &value, kSize);
        end_ += kSize;
    }

    void pop_back() { end_ -= kSize; }

    // Empties the array and keeps its block (module detach: nothing is released).
    void clear() { end_ = begin_; }

    // Gives the block back to the arena (with every block allocated after it).
    void release() {
        if (begin_ != nullptr) {
            uint8_t* block = begin_;
            begin_ = end_ = cap_ = nullptr;
            arena_->deallocate(block);
        }
    }

private:
    static T load(const uint8_t* at) {
        T value;
        std::memcpy(&value, at, kSize);
        return value;
    }

    void grow_to(uint32_t n) {
        if (begin_ == nullptr) {
            begin_ = static_cast<uint8_t*>(arena_->allocate(kSize * n));
            end_ = begin_;
            cap_ = begin_ + kSize * n;
            return;
        }
        if (cap_ != arena_->top()) {
            std::printf("Cannot grow an arena array from %u to %u elements: other blocks lie above it\n", capacity(), n);
            std::fflush(stdout);
            throw std::bad_alloc();
        }
        arena_->allocate(kSize * (n - capacity()));
        cap_ = begin_ + kSize * n;
    }

    FixedArena* arena_;
    uint8_t* begin_ = nullptr;
    uint8_t* end_ = nullptr;
    uint8_t* cap_ = nullptr;
};

}  // namespace quimbel
