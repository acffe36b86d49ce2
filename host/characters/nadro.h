#pragma once
// Nadro's own host layout and the host addresses its hook bodies choose between at run time.
#include <cstdint>

namespace host::offsets::nadro {

inline constexpr uint32_t hit_state = 0x190;      // u32 on the player and its objects
inline constexpr uint32_t special_input = 0x7C8;  // u32 on the player: the special input the host recognised

}  // namespace host::offsets::nadro

namespace host::sites::nadro {

// Where the j.C land-cancel check goes on: the host's own path, or the landing.
inline constexpr uint32_t land_cancel_continue = 0x497A9B;
inline constexpr uint32_t land_cancel_landed = 0x497A8F;
// Where the 2A chain goes when the player is already in sequence 303.
inline constexpr uint32_t chain_taken = 0x4B04BE;

}  // namespace host::sites::nadro
