#pragma once
// Wistel's own host layout and the host addresses its hook bodies choose between at run time.
#include <cstdint>

namespace host::offsets::wistel {

inline constexpr uint32_t mirrored_serpent = 0x390;  // u32 on a sky serpent: 1 for the mirrored C version
inline constexpr uint32_t serpent_angle = 0x35C;     // pointer on a sky serpent to its f32 angle
inline constexpr uint32_t charge_ready = 0x7F4;      // u8 on the player
inline constexpr uint32_t charge_time = 0x7D0;       // u16 on the player

}  // namespace host::offsets::wistel

namespace host::sites::wistel {

// Where the j4c check goes on: the host's own path, or the shortened start-up.
inline constexpr uint32_t j4c_continue = 0x74717D;
inline constexpr uint32_t j4c_shortened = 0x742931;
// Where the sky serpent's delay check goes on: still waiting, or activated.
inline constexpr uint32_t serpent_waits = 0x754D55;
inline constexpr uint32_t serpent_activates = 0x754C21;
// The call whose target becomes the trap test.
inline constexpr uint32_t trap_test_call = 0x75931E;

}  // namespace host::sites::wistel
