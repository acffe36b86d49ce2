#pragma once
// Nillo's own host layout and the host addresses its hook bodies choose between at run time. The
// sites the hook set writes stand in its own table, one row each.
#include <cstdint>

// Fields of nillo's player and of the objects nillo spawns, with the width the host reads.
namespace host::offsets::nillo {

inline constexpr uint32_t field_194 = 0x194;        // u8: 1 active (long limbs, jade), 4 scourge grown
inline constexpr uint32_t field_36c = 0x36C;        // u16
inline constexpr uint32_t invulnerability = 0x51C;  // u16
inline constexpr uint32_t skill_level_6a5 = 0x6A5;  // i8: toad god
inline constexpr uint32_t skill_level_6a8 = 0x6A8;  // u8: frog god
inline constexpr uint32_t skill_level_6aa = 0x6AA;  // i8: ancient jade
inline constexpr uint32_t field_778 = 0x778;        // i32, steering input beside the shared 0x758

}  // namespace host::offsets::nillo

namespace host::sites::nillo {

// Where the frog god's check goes on after its jump-out: the host's own path, or straight to the
// ground or the air trigger.
inline constexpr uint32_t frog_god_continue = 0x789FA4;
inline constexpr uint32_t frog_god_ground_trigger = 0x78A1E8;
inline constexpr uint32_t frog_god_air_trigger = 0x78A4C4;

}  // namespace host::sites::nillo
