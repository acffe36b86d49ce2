#pragma once
// Pelvo's own host layout.
#include <cstdint>

namespace host::offsets::pelvo {

inline constexpr uint32_t field_18c = 0x18C;                // u8 on the object, set to 8 where the state body runs
inline constexpr uint32_t object_mode = 0x194;              // u8: 1 from the player body, 4 from the object body
inline constexpr uint32_t green_spread_skill_level = 0x6AF; // i8 on the player

}  // namespace host::offsets::pelvo
