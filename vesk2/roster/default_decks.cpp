/*
 * Checks and stores the configured default decks per character and deck slot. set_default_deck_ids
 * narrows script-given ints to 16-bit card ids and passes them to set_default_deck, which checks
 * the slot range, the size and the copies per card before writing into default_decks; a refused
 * deck leaves the slot's earlier deck as it was.
 */
#include "vesk2/roster/default_decks.h"

#include <algorithm>

#include "vesk2/config/debug_console.h"

namespace vesk2 {

std::map<Character, std::map<int32_t, std::vector<uint16_t>>> default_decks;

bool set_default_deck(Character id, int32_t deck_id, std::vector<uint16_t> cards) {
    if (static_cast<uint32_t>(deck_id) > 3) {
        console_print("[deck error] id can only be 0-3. char_id: %d deck_id: %d\n", id, deck_id);
        return false;
    }
    std::sort(cards.begin(), cards.end());
    if (cards.size() != kDeckSize) {
        console_print("[deck error] there must be 20 cards in the deck. char_id: %d deck_id: %d\n", id, deck_id);
        return false;
    }
    int run = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
        // Sorting put equal cards side by side, so run counts the current streak: five copies of
        // card 7 reach run 5 at the fifth copy and the deck is refused.
        run = (i > 0 && cards[i] == cards[i - 1]) ? run + 1 : 1;
        if (run > kMaxIdenticalCards) {
            console_print("[deck error] there must be no more than 4 identical cards. char_id: %d deck_id: %d card_id: %d\n",
                          id, deck_id, cards[i]);
            return false;
        }
    }
    default_decks[id][deck_id] = std::move(cards);
    return true;
}

bool set_default_deck_ids(Character id, int32_t deck_id, const std::vector<int32_t>& cards) {
    std::vector<uint16_t> narrow;
    for (int32_t card : cards) {
        // A card id the host cannot hold would wrap to another card.
        if (static_cast<uint32_t>(deck_id) <= 3 && (card < 0 || card > 0xFFFF)) {
            console_print("[deck error] card ids can only be 0-65535. char_id: %d deck_id: %d card_id: %d\n", id,
                          deck_id, card);
            return false;
        }
        narrow.push_back(static_cast<uint16_t>(card));
    }
    return set_default_deck(id, deck_id, std::move(narrow));
}

}  // namespace vesk2
