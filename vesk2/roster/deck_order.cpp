/*
 * Rebuilds the deck-screen order table from a list of character ids: repeats are dropped, keeping
 * the first occurrence, the rest is cut to the table's capacity, and the result is copied over
 * deck_order.ids with count set to the number kept.
 */
#include "vesk2/roster/deck_order.h"

#include <algorithm>

#include "vesk2/config/debug_console.h"

namespace vesk2 {

DeckOrder deck_order;

void set_deck_order(const std::vector<Character>& ids) {
    if (ids.empty()) return;
    std::vector<uint32_t> unique;
    for (Character id : ids) {
        auto value = static_cast<uint32_t>(id);
        if (std::find(unique.begin(), unique.end(), value) == unique.end()) unique.push_back(value);
    }
    if (unique.size() > kDeckOrderCapacity) {
        debug_print("[warning] deck order holds at most %u ids; %u left out\n", static_cast<unsigned>(kDeckOrderCapacity),
                    static_cast<unsigned>(unique.size() - kDeckOrderCapacity));
        unique.resize(kDeckOrderCapacity);
    }
    // Slots past the new count are not cleared; they keep their earlier ids.
    std::copy(unique.begin(), unique.end(), deck_order.ids);
    deck_order.count = static_cast<uint32_t>(unique.size());
}

}  // namespace vesk2
