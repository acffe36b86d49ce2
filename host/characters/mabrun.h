#pragma once
// Mabrun's own fields and the host addresses his stubs choose between. The sites the set writes
// stand in its table, one row each.
#include <cstdint>

namespace host::offsets::mabrun {

inline constexpr uint32_t drill_hits = 0x194;  // u8 of the drill object: hits left

}  // namespace host::offsets::mabrun

namespace host::sites::mabrun {

// Where the command check goes on: a sequence was started, or the host's own checks.
inline constexpr uint32_t command_started = 0x6C2841;
inline constexpr uint32_t command_other = 0x6C2865;

}  // namespace host::sites::mabrun
