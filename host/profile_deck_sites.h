#pragma once
// Host sites of the profile decks, the deck-order list of the deck screens, and the text reader
// whose escapes vesk2 handles.
#include <cstdint>

namespace host::profile_deck_sites {

// The host's deck-order list: begin and end words of an array of u32 character ids.
inline constexpr uint32_t deck_order_begin = 0x899FD0;
inline constexpr uint32_t deck_order_end = 0x899FD4;

// The host's profile deck entries: 12 bytes each (bookkeeping, card storage, card count), one per
// host fighter.
inline constexpr uint32_t profile_entries = 0x89A008;
inline constexpr uint32_t profile_entry_size = 12;
inline constexpr uint32_t profile_entry_storage_word = 1;
inline constexpr uint32_t host_profile_entries = 20;

// Text reader: `lea ecx, [esp+0x68]; call 0x40FC00` (the host's append of one character, with
// four stack arguments, the character in the last one pushed first).
inline constexpr uint32_t text_read_site = 0x40F5FF;
inline constexpr uint32_t text_read_call = 0x40F601;
inline constexpr uint32_t text_read_after_call = 0x40F606;
inline constexpr uint32_t text_append_routine = 0x40FC00;
inline constexpr uint32_t text_append_this_offset = 0x68;
inline constexpr uint8_t push_esp = 0x54;
inline constexpr uint8_t push_ebp = 0x55;
inline constexpr uint8_t mov_ebp_eax[2] = {0x8B, 0xE8};

// Deck screen: `mov eax, fs:[0]` at the start of the routine that reads the deck-order list.
inline constexpr uint32_t deck_order_site = 0x44D787;
inline constexpr uint32_t deck_order_site_length = 6;
inline constexpr uint32_t deck_order_resume = 0x44D78D;
// The operand holding the address of the deck file name, and the byte bounding the screen's ids.
inline constexpr uint32_t deck_file_operand = 0x44D8A0;
inline constexpr uint32_t deck_screen_last_id = 0x44D8D4;

// Profile loop: ebx the entry in use, `mov edx, [ebx+4]; mov ebp, [edx+4]`.
inline constexpr uint32_t profile_loop_site = 0x4336F3;
inline constexpr uint32_t profile_loop_site_length = 6;
inline constexpr uint32_t profile_loop_resume = 0x4336F9;
inline constexpr uint32_t profile_loop_entry_esp_offset = 0x24;
inline constexpr uint32_t profile_loop_bound_esp_offsets[2] = {0x28, 0x2C};
inline constexpr uint32_t profile_loop_restart_index = 20;

// Host code NOPed out, and the 9 bytes replaced by `mov dword [ebx+0x10], 4` and two NOPs.
inline constexpr uint32_t profile_nop_sites[2] = {0x433791, 0x4337A9};
inline constexpr uint32_t profile_nop_length = 9;
inline constexpr uint32_t entry_count_site = 0x44E136;
inline constexpr uint8_t entry_count_bytes[9] = {0xC7, 0x43, 0x10, 0x04, 0x00, 0x00, 0x00, 0x90, 0x90};
inline constexpr uint32_t entry_nop_sites[2] = {0x44E151, 0x44E169};
inline constexpr uint32_t entry_nop_length = 5;

// The profile count byte (also a roster count byte), written again here with its final value.
inline constexpr uint32_t profile_count_byte = 0x441158;

// Profile copy: `lea edi, [esi+0x198]`.
inline constexpr uint32_t profile_copy_site = 0x44116C;
inline constexpr uint32_t profile_copy_site_length = 6;
inline constexpr uint32_t profile_copy_resume = 0x441172;
// Entry lookup: ecx the character id on entry; 9 bytes that compute the host's entry address.
inline constexpr uint32_t entry_site = 0x44E10A;
inline constexpr uint32_t entry_site_length = 9;
inline constexpr uint32_t entry_resume = 0x44E113;
// Empty entry: `lea ecx, [esp+0x6C]; push ecx`; an entry without storage leaves for 0x431FCE.
inline constexpr uint32_t empty_entry_site = 0x431F83;
inline constexpr uint32_t empty_entry_site_length = 5;
inline constexpr uint32_t empty_entry_resume = 0x431F88;
inline constexpr uint32_t empty_entry_skip = 0x431FCE;
inline constexpr int32_t empty_entry_ecx_esp_offset = 0x6C;

}  // namespace host::profile_deck_sites
