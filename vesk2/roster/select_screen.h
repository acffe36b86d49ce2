#pragma once
// The character-select screen and the profile deck screen's character list: the select screen
// reads the order and its length from vesk2, spaces its icons for any length and takes the sprite
// objects it needs per id from maps that grow on demand; the list is a 3-column grid in which id
// 20 has no cell.
#include <cstddef>
#include <cstdint>
#include <map>

#include "host/select_screen_sites.h"
#include "vesk2/roster/character.h"

namespace vesk2 {

extern std::map<int32_t, uint32_t> name_items;
extern std::map<int32_t, host::HostSprite> name_sprites;
extern std::map<int32_t, host::HostSprite> slot_sprites;
extern std::map<int32_t, host::HostSprite> list_sprites;
extern std::map<int32_t, uint32_t> list_items;

// The select screen's icon spacing for an order of `count` entries.
float select_icon_spacing(size_t count);
// The character id a list position stands for (id 20 has no position).
Character list_position_id(int32_t position);
// The host list entry of `id`; one the list-place hook has not seen yet is a zeroed entry of our
// own, so the host reads zeros instead of following a null pointer.
uint32_t list_item(Character id);

// The select-screen group after the order operand: the seven hooks, in the host's order.
void install_select_screen_hooks();
// The deck-list group: the four hooks of the profile deck screen's list.
void install_deck_list_hooks();

}  // namespace vesk2
