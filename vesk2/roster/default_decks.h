#pragma once
// Default decks the configuration gives characters: four decks of 20 card ids each.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

inline constexpr size_t kDeckSize = 20;
inline constexpr int kMaxIdenticalCards = 4;

// character id -> deck id (0 to 3) -> 20 card ids, sorted.
extern std::map<Character, std::map<int32_t, std::vector<uint16_t>>> default_decks;

// Stores the deck sorted; refuses (with a "[deck error] " line) a deck id outside 0-3, a deck
// that is not 20 cards, and a card more than four times.
bool set_default_deck(Character id, int32_t deck_id, std::vector<uint16_t> cards);
// The same for card ids as the script gives them: one outside 0-65535 is refused with a
// "[deck error] " line naming it.
bool set_default_deck_ids(Character id, int32_t deck_id, const std::vector<int32_t>& cards);

}  // namespace vesk2
