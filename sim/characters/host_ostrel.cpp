// The host code at ostrel's sites: the soft-landing immediates and the stigmatizer's f32 operands.
#include "sim/host_balance.h"
#include "sim/host_content.h"

namespace sim {

namespace x86 = asmjit::x86;

void place_ostrel_sites() {
    // push imm32, the immediate at the site.
    for (uint32_t immediate : {0x589082u, 0x58A043u})
        place_code(immediate - 1, [](x86::Assembler& a) { a.push(asmjit::imm(0x1000)); });
    // fld dword [abs]; the host's own constant is not modelled, so the operand reads itself.
    for (uint32_t operand : {0x59380Bu, 0x593A28u})
        place_code(operand - 2, [operand](x86::Assembler& a) { a.fld(x86::dword_ptr(operand)); });
}

}  // namespace sim
