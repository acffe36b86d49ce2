#pragma once
// Host sites of the deck routines that vesk2 reroutes to per-character decks, and the layout of
// the host's deck container.
#include <cstdint>

namespace host::deck_sites {

// The host's deck container: five words of a double-ended queue of u16 card ids. Word 1 points
// to the block-pointer array, word 2 is that array's size, word 3 the index of the first card,
// word 4 the card count; each block holds 8 cards.
inline constexpr uint32_t container_size = 20;
inline constexpr uint32_t container_words = 5;
inline constexpr uint32_t container_blocks_word = 1;
inline constexpr uint32_t container_map_size_word = 2;
inline constexpr uint32_t container_first_word = 3;
inline constexpr uint32_t container_count_word = 4;
inline constexpr uint32_t cards_per_block = 8;
inline constexpr uint32_t decks_per_character = 4;
inline constexpr uint32_t host_deck_characters = 20;  // the host's fixed array covers ids 0 to 19
// The deck routines hand on a container's address plus this offset (the host's own).
inline constexpr uint32_t container_address_offset = 0x10;

// The object whose fixed deck array starts at this offset, one 0x50-byte row per character.
inline constexpr uint32_t fixed_array_offset = 0x1BC;
inline constexpr uint32_t fixed_array_row = 0x50;

// Start of the deck routine: ecx is its object; the 6 bytes are `mov eax, fs:[0]`.
inline constexpr uint32_t owner_site = 0x435307;
inline constexpr uint32_t owner_site_length = 6;
inline constexpr uint32_t owner_resume = 0x43530D;

// Fixed-array walk: the 6 bytes are `lea esi, [esi+0x1BC]`; the host keeps a flag at esp + 0x80.
inline constexpr uint32_t array_start_site = 0x43519D;
inline constexpr uint32_t array_start_site_length = 6;
inline constexpr uint32_t array_start_resume = 0x4351A3;
inline constexpr uint32_t fixed_flag_esp_offset = 0x80;
// Next row of the walk, eax the character index: `add esi, 0x50; cmp eax, 0x14`.
inline constexpr uint32_t array_step_site = 0x435292;
inline constexpr uint32_t array_step_site_length = 6;
inline constexpr uint32_t array_step_resume = 0x435298;
inline constexpr uint32_t host_character_bound = 0x14;

// Deck lookups: esi the deck object; character id and deck index on the stack.
inline constexpr uint32_t lookup_site = 0x4356BE;
inline constexpr uint32_t lookup_site_length = 7;
inline constexpr uint32_t lookup_resume = 0x4356C5;
inline constexpr uint32_t lookup_character_esp_offset = 0x14;
inline constexpr uint32_t lookup_deck_esp_offset = 0x18;
inline constexpr uint32_t second_lookup_site = 0x4356D5;
inline constexpr uint32_t second_lookup_site_length = 7;
inline constexpr uint32_t second_lookup_resume = 0x4356DC;
inline constexpr uint32_t second_lookup_character_esp_offset = 0x10;
inline constexpr uint32_t second_lookup_deck_esp_offset = 0x14;

// The deck-loading loop, right after one deck was read into the container at esi:
// `xor ebx, ebx; add esi, 0x14`. Countdown of characters at esp + 0x24, decks (4 to 1) at esp + 0x28.
inline constexpr uint32_t load_step_site = 0x435588;
inline constexpr uint32_t load_step_site_length = 5;
inline constexpr uint32_t load_step_resume = 0x43558D;
inline constexpr uint32_t load_countdown_esp_offset = 0x24;
inline constexpr uint32_t load_deck_counter_esp_offset = 0x28;
// The last character of the host's fixed array; later decks are read into its last container.
inline constexpr int32_t last_fixed_character = 19;

}  // namespace host::deck_sites
