#pragma once
// Korrish's own host layout.
#include <cstdint>

namespace host::offsets::korrish {

inline constexpr uint32_t autumn_edge_skill_level = 0x6A7;  // u8 on the player: the homing compare's level

}  // namespace host::offsets::korrish
