#pragma once
// Host addresses nillo's hook bodies choose between at run time. The sites the hook set writes
// stand in its own table, one row each.
#include <cstdint>

namespace host::nillo_sites {

// Where the frog god's check goes on after its jump-out: the host's own path, or straight to the
// ground or the air trigger.
inline constexpr uint32_t frog_god_continue = 0x789FA4;
inline constexpr uint32_t frog_god_ground_trigger = 0x78A1E8;
inline constexpr uint32_t frog_god_air_trigger = 0x78A4C4;

}  // namespace host::nillo_sites
