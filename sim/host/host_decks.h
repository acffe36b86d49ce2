#pragma once
// The host's deck routines: the deck-loading loop that reads the deck file into the host's
// fixed deck array, the two deck lookups and the fixed-array walk, with the deck file and a
// reader that stores cards the way the host's double-ended queue does.
#include <cstdint>
#include <deque>
#include <vector>

namespace sim {

void place_deck_sites();

// The host object of the deck routines (its fixed array at +0x1BC): an object of the host's heap,
// so outside the image.
uint32_t deck_object();
// The object as freshly constructed: its fixed array holds empty containers.
void reset_deck_object();

// The decks the host's reader hands out in order: character 0 decks 0 to 3, character 1 ...
// A deck that is missing or shorter than 20 cards is read with zeros in its empty slots.
std::deque<std::vector<uint16_t>>& host_deck_file();

// Runs the host's deck-loading routine on `object`; false when it did not come back.
bool run_deck_loading(uint32_t object);
// The 20 cards of a host deck container (empty when it holds no storage).
std::vector<uint16_t> container_cards(uint32_t container);

}  // namespace sim
