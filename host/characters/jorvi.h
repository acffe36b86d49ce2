#pragma once
// Jorvi's own host layout: the fields of her player and objects the hook bodies read and write,
// and the hit record an object points to. The sites the hook set writes stand in its own table.
#include <cstdint>

namespace host::offsets::jorvi {

// Player fields.
inline constexpr uint32_t field_194 = 0x194;         // u8
inline constexpr uint32_t skill_level_6a9 = 0x6A9;   // u8: ice charge
inline constexpr uint32_t skill_level_6ac = 0x6AC;   // i8: freezing light
inline constexpr uint32_t horizontal_input = 0x754;  // i8: below 0 back, above 0 forward
inline constexpr uint32_t state_7c8 = 0x7C8;         // u8: 4 when the C version is chosen
inline constexpr uint32_t field_7f4 = 0x7F4;         // u8

// Object fields.
inline constexpr uint32_t hit_record = 0x158;  // pointer to the hit record below
inline constexpr uint32_t charge_ratio = 0x11C;  // f32: what the damage scaling grows with
inline constexpr uint32_t field_36c = 0x36C;   // u16

// The hit record.
inline constexpr uint32_t hit_damage = 0x1C;    // u16
inline constexpr uint32_t hit_vector_x = 0x3C;  // f32
inline constexpr uint32_t hit_vector_y = 0x40;  // f32

}  // namespace host::offsets::jorvi
