#pragma once
// Gilmo's own fields and the host addresses his stubs choose between. The sites the set writes
// stand in its table, one row each.
#include <cstdint>

namespace host::offsets::gilmo {

// Player: the multi-hit j2a's own counters.
inline constexpr uint32_t j2a_ticks = 0x7D0;          // u8, ticks since the last counted hit
inline constexpr uint32_t j2a_opponent_hit = 0x7D1;   // u8 flag
inline constexpr uint32_t j2a_hits = 0x7D2;           // i16, hits landed
// Player: other fields of the j2a and of ride the waves.
inline constexpr uint32_t field_108 = 0x108;          // f32
inline constexpr uint32_t field_10c = 0x10C;          // f32
inline constexpr uint32_t field_12c = 0x12C;          // f32
inline constexpr uint32_t field_194 = 0x194;          // u8
inline constexpr uint32_t input_x = 0x754;            // i32 horizontal input
inline constexpr uint32_t skill_level_6a6 = 0x6A6;    // i8 skill level bytes
inline constexpr uint32_t skill_level_6aa = 0x6AA;
inline constexpr uint32_t skill_level_6ae = 0x6AE;
inline constexpr uint32_t air_move_used = 0x802;      // u8 flag
inline constexpr uint32_t air_moves_started = 0x4C8;  // u32 counter
inline constexpr uint32_t waves_compare = 0x8A8;      // u16, compared with bp after the waves body
// Objects.
inline constexpr uint32_t manual_stop = 0x390;        // u32, 1 ends the gelkovan's manual control
inline constexpr uint32_t countdown = 0x34C;          // u32, what the bounds body counts down
inline constexpr uint32_t eye_record = 0x35C;         // pointer to a record ...
inline constexpr uint32_t eye_strength = 0xC;         // ... whose f32 +0xC is tested
inline constexpr uint32_t parasol_state = 0x18C;      // u8, set to 5 by the host when the parasol is held

}  // namespace host::offsets::gilmo

namespace host::sites::gilmo {

// Where ride the waves goes on: the host's own check, or past it once the jc version started.
inline constexpr uint32_t waves_host_path = 0x5E0697;
inline constexpr uint32_t waves_started = 0x5E0865;

}  // namespace host::sites::gilmo
