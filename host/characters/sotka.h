#pragma once
// Sotka's own fields that her hook set replays or touches. The sites the set writes stand in its
// table, one row each.
#include <cstdint>

namespace host::offsets::sotka {

inline constexpr uint32_t rain_state = 0x18C;  // u8, set to 0xB by the host as the rain starts moving

}  // namespace host::offsets::sotka
