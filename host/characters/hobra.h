#pragma once
// Hobra's own fields and the host addresses her stubs choose between. The sites the set writes
// stand in its table, one row each.
#include <cstdint>

namespace host::offsets::hobra {

// Player.
inline constexpr uint32_t charge_ready = 0x7F4;      // u8, non-zero once the 2a is charged
inline constexpr uint32_t dash_follow_up = 0x75C;    // u8
inline constexpr uint32_t input_x = 0x754;           // i8 input bytes, signed
inline constexpr uint32_t input_x_alt = 0x774;
// Objects (bullets and the wisp).
inline constexpr uint32_t owner_sequence = 0x36C;    // i32, the owner's sequence at creation
inline constexpr uint32_t bounced = 0x390;           // u32

}  // namespace host::offsets::hobra

namespace host::sites::hobra {

// The 2a's charge check: the host's own path for other frames, an uncharged 2a, and past the
// charged release.
inline constexpr uint32_t charge_other_frame = 0x5F1565;
inline constexpr uint32_t charge_not_ready = 0x5F1541;
inline constexpr uint32_t charge_released = 0x5F1715;
// The 2a chain: a 2a already in sequence 303, or the host's push of 303 and its call.
inline constexpr uint32_t chain_in_303 = 0x60B7DD;
inline constexpr uint32_t chain_start_303 = 0x60B7D1;

// Effects the dash attack and the 2a charge start.
inline constexpr int dash_first_hit_effect = 0x1C;
inline constexpr int dash_second_hit_effect = 0x1D;
inline constexpr int charge_effect = 62;

}  // namespace host::sites::hobra
