#pragma once
// Decks as the demo shows them in the simulated host: the host reads its deck file (with empty
// decks for one character) and looks that character's four decks up; the deck screen lists its
// character order.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

std::vector<std::string> play_deck_loading(int32_t id);

}  // namespace sim
