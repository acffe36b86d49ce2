#pragma once
// Zandu's own host layout as the round-end expiry reads it.
#include <cstdint>

namespace host::offsets::zandu {

inline constexpr uint32_t object_mode = 0x194;  // u8 on a Zandu object; 0 with object_state 1 ends it

}  // namespace host::offsets::zandu
