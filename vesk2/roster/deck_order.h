#pragma once
// The order of the characters on the host's deck screens.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

inline constexpr size_t kDeckOrderCapacity = 250;

struct DeckOrder {
    uint32_t count = 20;
    uint32_t ids[kDeckOrderCapacity] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
};

extern DeckOrder deck_order;

// Keeps the first of repeated ids; an empty list changes nothing. Ids beyond the table's 250
// entries are left out.
void set_deck_order(const std::vector<Character>& ids);

}  // namespace vesk2
