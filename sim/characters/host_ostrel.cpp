// The host code at ostrel's sites: the soft-landing immediates and the stigmatizer's f32 operands.
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;

void place_ostrel_sites() {
    for (uint32_t immediate : {0x589082u, 0x58A043u}) place_push_imm32(immediate, 0x1000);
    const uint32_t host_speed = place_host_f32(15.0f);
    for (uint32_t operand : {0x59380Bu, 0x593A28u})
        place_operand_read(operand, OperandRead::f32, host_speed);
}

}  // namespace sim
