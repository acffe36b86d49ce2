// The host code at opik's sites: the immediates and f32 operands the installer rewrites and the
// wind standing's diagonal start the jump-out replaces.
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_opik_sites() {
    for (uint32_t immediate : {0x66C3A9u, 0x66C5D0u}) place_push_imm32(immediate, 150);
    const uint32_t host_speed = place_host_f32(1.5f);
    for (uint32_t operand : {0x66EDFEu, 0x66EE0Cu, 0x66EE20u, 0x66EF73u, 0x66EC9Cu, 0x66EF5Fu})
        place_operand_read(operand, OperandRead::f32, host_speed);
    // The diagonal start: speeds 1.0 and 0.0, then the push of the following call.
    place_code(0x66EC7F, [](x86::Assembler& a) {
        a.fld1();
        a.fstp(x86::dword_ptr(x86::esi, off::speed_x));
        a.fldz();
        a.fstp(x86::dword_ptr(x86::esi, off::speed_y));
        a.nop();
        a.nop();
        a.push(3);
    });
}

}  // namespace sim
