#pragma once
// Per-character decks in place of the host's fixed deck array, which covers its own 20 fighters
// only: the host's deck-loading loop runs over every roster id and each loaded deck goes into the
// character's record (an empty one filled from the character's default), and the host's deck
// lookups read those records.
#include <array>
#include <cstdint>

#include "vesk2/roster/character.h"

namespace vesk2 {

// Hook state, written only by the deck-choice hooks.
extern uint32_t deck_owner;           // host object of the deck routine
extern uint32_t deck_array_object;    // host object whose fixed deck array starts at +0x1BC
extern uint32_t deck_fixed_flag;      // non-zero: the array walk keeps the host's own rows
extern Character deck_loop_character;
extern uint32_t deck_loop_container;
extern uint32_t deck_saved_container;
extern std::array<uint32_t, 5> deck_saved_words;

// Writes the 20 cards of the default deck into the container's first 20 card slots; false when
// the character has no such default, or the container holds no storage for 20 cards.
bool copy_default_deck(Character id, int32_t deck_id, uint32_t container);

// Keeps a copy of the container just loaded as deck `deck_index` of `deck_loop_character` (for
// `deck_owner`), after filling it from the default deck when it is empty.
void record_loaded_deck(int32_t deck_index);

// The container of deck `deck_index` of the character for the host object `owner`: it stays at
// this address. A character outside the roster, or an index outside 0-3, gets a spare container
// that belongs to no character.
uint32_t deck_container_address(uint32_t owner, Character id, int32_t deck_index) noexcept;

// Creates the records the loop and the lookups will visit (ids 0 to character_count - 1), then
// writes the six hooks into the deck-choice group. Start-up has written the group's first two
// changes before.
void install_deck_choice_hooks();

}  // namespace vesk2
