#pragma once
// Kembo's own host layout and the host addresses its hook bodies choose between at run time.
#include <cstdint>

namespace host::offsets::kembo {

inline constexpr uint32_t ground_melt_counter = 0x34C;       // u32 on a ground-melt object; 0 ends it
inline constexpr uint32_t spirits_skill_level = 0x6AF;       // i8 on the player: vengeful nuclear spirits

}  // namespace host::offsets::kembo

namespace host::sites::kembo {

// Where the vengeful nuclear spirits' check goes on: the host's waiting path, or their release.
inline constexpr uint32_t spirits_wait = 0x7C27BC;
inline constexpr uint32_t spirits_release = 0x7C27B5;

}  // namespace host::sites::kembo
