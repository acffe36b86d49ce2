// The host code at opik's sites: the immediates and f32 operands the installer rewrites and the
// wind standing's diagonal start the jump-out replaces.
#include "host/object_fields.h"
#include "sim/host_balance.h"
#include "sim/host_content.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_opik_sites() {
    // Maple fan distances: mov dword [esi+0x360], imm32, the immediate at the site.
    for (uint32_t immediate : {0x66C3A9u, 0x66C5D0u})
        place_code(immediate - 6, [](x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, 0x360), 0x96); });
    // fld dword [abs]; the host's own constant is not modelled, so the operand reads itself.
    for (uint32_t operand : {0x66EDFEu, 0x66EE0Cu, 0x66EE20u, 0x66EF73u, 0x66EC9Cu, 0x66EF5Fu})
        place_code(operand - 2, [operand](x86::Assembler& a) { a.fld(x86::dword_ptr(operand)); });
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
