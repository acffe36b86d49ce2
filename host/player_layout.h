#pragma once
// The rest of the host object layout beyond the shared fields: what a player or object list built
// by a module must hold for the host to take it as its own.
#include <cstdint>

namespace host::layout {

// Base object (players and objects).
inline constexpr uint32_t sprite_ex = 0x4;            // embedded sprite, 232 bytes
inline constexpr uint32_t field_108 = 0x108;
inline constexpr uint32_t field_10C = 0x10C;
inline constexpr uint32_t field_110 = 0x110;          // -1
inline constexpr uint32_t field_114 = 0x114;
inline constexpr uint32_t scale_x = 0x11C;            // 1.0
inline constexpr uint32_t scale_y = 0x120;            // 1.0
inline constexpr uint32_t id_vector = 0x130;          // pointer to a 16-byte vector
inline constexpr uint32_t owned_object = 0x154;       // released through its slot 0 with 0, then freed
inline constexpr uint32_t id_map = 0x160;             // pointer to a 12-byte map
inline constexpr uint32_t handle_table = 0x164;       // pointer to a 1,600-byte block
inline constexpr uint32_t handle_table_size = 1600;
inline constexpr uint32_t handle_table_entries = 256;
inline constexpr uint32_t self_168 = 0x168;           // a player points both at itself
inline constexpr uint32_t self_16C = 0x16C;
inline constexpr uint32_t parent = 0x174;
inline constexpr uint32_t child_list = 0x178;         // list: leading word, head +0x17C, count +0x180
inline constexpr uint32_t field_18C = 0x18C;          // 0xFF
inline constexpr uint32_t field_198 = 0x198;          // 1.0
inline constexpr uint32_t field_1AC = 0x1AC;          // 1
inline constexpr uint32_t owned_block = 0x1B0;

// Player.
inline constexpr uint32_t player_index_byte5 = 0x351;
inline constexpr uint32_t handle_354 = 0x354;
inline constexpr uint32_t sprite_358 = 0x358;
inline constexpr uint32_t handle_3EC = 0x3EC;
inline constexpr uint32_t sprite_3F0 = 0x3F0;
inline constexpr uint32_t card_handles = 0x57C;       // deque of handles
inline constexpr uint32_t card_map = 0x590;           // map with 116-byte nodes
inline constexpr uint32_t card_deque_a = 0x59C;       // deque of u16, copy of the record's
inline constexpr uint32_t card_deque_b = 0x5B0;
inline constexpr uint32_t containers_5E8 = 0x5E8;     // two 20-byte containers up to +0x60C
inline constexpr uint32_t containers_5FC = 0x5FC;
inline constexpr uint32_t sprite_610 = 0x610;
inline constexpr uint32_t object_list = 0x6F8;
inline constexpr uint32_t container_6FC = 0x6FC;
inline constexpr uint32_t list_714 = 0x714;           // list: leading word, head +0x718, count +0x71C
inline constexpr uint32_t list_714_node_size = 240;
inline constexpr uint32_t field_720 = 0x720;          // u8 5
inline constexpr uint32_t field_722 = 0x722;          // u16 15
inline constexpr uint32_t handle_deque = 0x72C;
inline constexpr uint32_t record_28_copy = 0x750;
inline constexpr uint32_t container_7B0 = 0x7B0;
inline constexpr uint32_t field_7CC = 0x7CC;

// Sprites: vtable, then a zero field.
inline constexpr uint32_t sprite_size = 148;
inline constexpr uint32_t sprite_ex_size = 232;

// Object list (104 bytes).
namespace list {
inline constexpr uint32_t secondary_vtable = 4;
inline constexpr uint32_t handle_manager = 8;         // 80 bytes
inline constexpr uint32_t objects = 12;               // vector of object pointers: leading word, +16..+24
inline constexpr uint32_t owned_block = 32;
inline constexpr uint32_t handles = 44;               // list: leading word, head +48, count +52
inline constexpr uint32_t critical_section = 60;      // vtable, then the Windows section
inline constexpr uint32_t second_list = 88;           // list: leading word, head +92, count +96
inline constexpr uint32_t player = 100;
}  // namespace list

}  // namespace host::layout
