#pragma once
// Host sites where vesk2 makes the host accept the roster's added characters: the character
// count, the name table, and the place where the host turns a character id into a fighter.
#include <cstdint>

namespace host::roster_sites {

// One byte of the host's start-up code that start-up turns into 0xB8.
inline constexpr uint32_t startup_opcode = 0x7FB5C8;
inline constexpr uint8_t startup_opcode_value = 0xB8;

// The immediates that bound the host's loops over character ids, in the order they are written.
inline constexpr uint32_t count_bytes[] = {0x441158, 0x4411A4, 0x4417D8};

// Three bytes of host code that start-up turns into NOPs.
inline constexpr uint32_t nop_site = 0x43383A;
inline constexpr uint32_t nop_site_length = 3;

// Id to fighter: edi points to the character id; the 7 bytes are
// `xor esi, esi; mov eax, [edi]; cmp eax, 21`, after which the host uses eax.
inline constexpr uint32_t base_id_site = 0x46DA69;
inline constexpr uint32_t base_id_site_length = 7;
inline constexpr uint32_t base_id_resume = 0x46DA70;
inline constexpr uint32_t last_host_id = 21;

// Name table: a table of 16-byte entries in the frame of the host routine containing the site,
// at esp + 0x134 there; the 7 bytes are `lea esi, [esp+0x134]`.
inline constexpr uint32_t name_table_site = 0x44166C;
inline constexpr uint32_t name_table_site_length = 7;
inline constexpr uint32_t name_table_resume = 0x441673;
inline constexpr uint32_t name_table_esp_offset = 0x134;
inline constexpr uint32_t name_entry_size = 16;
// The entries the host's frame is taken to hold at this site. Nothing more is known of that
// frame, so an id at or beyond this bound is refused rather than written past it.
inline constexpr uint32_t name_table_entries = 64;
// Entries of ids 20 and 21, whose first four bytes the hook clears.
inline constexpr uint32_t name_entry_20_esp_offset = name_table_esp_offset + 20 * name_entry_size;
inline constexpr uint32_t name_entry_21_esp_offset = name_table_esp_offset + 21 * name_entry_size;

// The character ids chosen on sides 1 and 2 (u32 each).
inline constexpr uint32_t p1_character_id = 0x899D10;
inline constexpr uint32_t p2_character_id = 0x899D30;

}  // namespace host::roster_sites
