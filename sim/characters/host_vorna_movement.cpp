// The host code at vorna's movement sites: an fld dword of a host constant at each redirected
// operand, so a test runs the instruction and sees what the operand reads.
#include "sim/characters/character_sites.h"
#include "sim/runner/site_operands.h"

namespace sim {

void place_vorna_movement_sites() {
    const uint32_t host_speed = place_host_f32(3.5f);
    for (uint32_t operand : {0x510F0Au, 0x510D64u, 0x511158u, 0x511169u, 0x511782u, 0x511891u, 0x5118A2u, 0x51196Cu,
                             0x5126E0u, 0x51283Bu, 0x512A4Du, 0x512A5Eu})
        place_operand_read(operand, OperandRead::f32, host_speed);
}

}  // namespace sim
