#pragma once
// Dervil's own fields that her hook set reads, writes or replays. The sites the set writes stand
// in its table, one row each.
#include <cstdint>

namespace host::offsets::dervil {

// Player.
inline constexpr uint32_t hit_record = 0x158;    // pointer to the current hit record
inline constexpr uint32_t hit_pull = 0x3C;       // f32 in the hit record: the pull-in step
inline constexpr uint32_t field_75c = 0x75C;     // u32, compared with 0 after the pull-in
// Objects.
inline constexpr uint32_t spirit_active = 0x18C; // u8
inline constexpr uint32_t spirit_state = 0x194;  // u8

}  // namespace host::offsets::dervil
