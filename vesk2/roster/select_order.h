#pragma once
// The order of the character-select screen. The host is handed the address of the first element
// once, at start-up, and reads it live (also while a peer's handshake switches orders from a
// network thread), so the storage is a fixed array that never moves, with a count.
#include <array>
#include <cstddef>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

inline constexpr Character kSelectOrderEnd = 20;

class SelectOrder {
public:
    static constexpr size_t kCapacity = 256;

    SelectOrder() = default;
    SelectOrder(const std::vector<Character>& ids) { *this = ids; }  // NOLINT: an order is its ids
    // Copies in place; ids beyond the capacity are dropped (callers that may pass more cut first).
    SelectOrder& operator=(const std::vector<Character>& ids);

    const Character* data() const { return ids_.data(); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    static constexpr size_t capacity() { return kCapacity; }
    Character back() const { return ids_[count_ - 1]; }
    const Character* begin() const { return ids_.data(); }
    const Character* end() const { return ids_.data() + count_; }
    std::vector<Character> ids() const { return {begin(), end()}; }
    // The count goes to 0; the storage stays where the host was told it is.
    void clear() { count_ = 0; }

    friend bool operator==(const SelectOrder& a, const std::vector<Character>& b) { return a.ids() == b; }

private:
    std::array<Character, kCapacity> ids_{};
    size_t count_ = 0;
};

extern const std::vector<Character> vanilla_select_order;
extern SelectOrder select_order;
extern std::vector<Character> saved_select_order;

// An empty list changes nothing; otherwise the ids, followed by 20 unless they end in it. An
// order longer than the storage is cut, with a warning, so that it still ends in 20.
void set_select_order(const std::vector<Character>& ids);

}  // namespace vesk2
