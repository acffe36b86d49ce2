#pragma once
// Korrish's hook set: hit counts, angles, invulnerability levels, bullet speeds and the autumn
// edge's homing level.
#include <cstdint>

namespace nextvesk::balance {

// Install time: the low byte of korrish_autumn_edge_homing_level, which the homing compare reads.
extern uint8_t korrish_homing_level;

}  // namespace nextvesk::balance
