#pragma once
// The host's profile-deck code: the deck-order list of the deck screens, the profile deck
// entries of its own fighters, and the text reader that appends the characters of the deck file
// one at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

void place_profile_deck_sites();

// The host's own deck-order table (ids 0 to 19), which the list words point to.
inline constexpr uint32_t kHostDeckOrder = 0x87D100;
// The host's deck file name, which the deck screen's operand points to.
inline constexpr uint32_t kHostDeckFileName = 0x87D000;
inline constexpr const char* kHostDeckFileText = "data/profile/deck.dat";

// The ids the host's deck screen lists: those between the list words.
std::vector<uint32_t> host_deck_order();

// Runs the host's text reader over `text` and answers what it appended, character by character.
std::string run_text_reader(const std::string& text);

}  // namespace sim
