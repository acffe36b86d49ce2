#pragma once
// Lumeri's own host layout.
#include <cstdint>

namespace host::offsets::lumeri {

inline constexpr uint32_t thrown_edge_state = 0x89C;  // u8 on the player, stored from al where the thrown-edge body runs
inline constexpr uint32_t thrown_edge_6c6 = 0x6C6;    // u8: 0xFF with the thrown edge's default
inline constexpr uint32_t thrown_edge_6ca = 0x6CA;    // u8: 0 with the thrown edge's default

}  // namespace host::offsets::lumeri
