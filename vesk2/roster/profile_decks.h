#pragma once
// Profile decks: one 12-byte host entry per character, kept in a map in place of the host's fixed
// array (which covers its own fighters only), the deck-order list of the deck screens pointed at
// vesk2's table, and the text reader that understands escaped characters in the deck file.
// The host's sequential index skips ids 20 and 21: index 20 is id 22, 21 is 23, and so on.
#include <array>
#include <cstdint>
#include <map>

#include "vesk2/roster/character.h"

namespace vesk2 {

// Words: the host's bookkeeping, the card storage (0: the entry holds nothing), the card count.
using ProfileDeckEntry = std::array<uint32_t, 3>;

extern std::map<Character, ProfileDeckEntry> profile_decks;
extern Character profile_deck_cursor;  // the id the profile loop gets next
extern bool escape_lead_byte_seen;     // the last byte read started a two-byte character

// The host's deck-order list := deck_order's ids. Only the first call keeps the host's two words,
// so that shut-down puts the host's own back.
void redirect_deck_order();
// Copies the host's own profile entries into profile_decks; an added id gets a zeroed entry when
// it has none (the host's array has nothing for it).
void collect_profile_deck_entries();
// The entry of the id, created zeroed when missing; it stays at this address.
uint32_t profile_deck_entry(Character id) noexcept;

// Called by the host's text reader in place of its own append of one character (stdcall, six
// stack words): a backslash before ' " \ or a comma is dropped and the next byte appended
// instead, unless it is the second byte of a two-byte character. Answers the text pointer,
// advanced past a dropped backslash.
uint32_t __attribute__((stdcall)) read_text_char_escaped(uint32_t text, uint32_t host_esp, uint32_t a, uint32_t b,
                                                         uint32_t c, uint32_t d);

// The text reader's call into the first profile-deck group, then the deck-order, profile and
// entry patches into the second.
void install_profile_deck_patches();

}  // namespace vesk2
