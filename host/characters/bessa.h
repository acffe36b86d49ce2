#pragma once
// Bessa's own fields that her hook set reads and writes. The sites the set writes stand in its
// table, one row each.
#include <cstdint>

namespace host::offsets::bessa {

inline constexpr uint32_t special_input = 0x7C8;      // u32, the recognised special-input code
inline constexpr uint32_t lotus_level = 0x6A8;        // u8 skill level byte (lotus stance cut)
inline constexpr uint32_t slashing_level = 0x6AE;     // u8 skill level byte (slashing a flower)
inline constexpr uint32_t lotus_air_used = 0x320;     // u8 once-per-air-move flags
inline constexpr uint32_t slashing_air_used = 0x322;
inline constexpr uint32_t command_air_used = 0x323;
inline constexpr uint32_t air_moves_started = 0x4C8;  // u32 counter

}  // namespace host::offsets::bessa
