// The host code at bessa's sites: the instructions the jumps displace, the operands and the
// immediates the installer rewrites.
#include "host/characters/bessa.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;

void place_bessa_sites() {
    for (uint32_t operand : {0x56D7B2u, 0x579D19u, 0x56E0DCu, 0x56E1E7u, 0x56E0EDu, 0x56DFAAu, 0x56D07Eu, 0x56D134u,
                             0x56D1CAu, 0x56D971u})
        place_operand_read(operand, OperandRead::f32, place_host_f32(1.25f));
    place_operand_read(0x56D86B, OperandRead::f64, place_host_f64(0.5));
    place_operand_read(0x56D8B9, OperandRead::f64, place_host_f64(50.0));
    place_push_imm8(0x56E534, 5);
    place_push_imm8(0x56E538, 10);
    place_push_imm32(0x57D42F, 20);
    place_push_imm8(0x585D1B, 3);
    place_code(0x57C24A, [](x86::Assembler& a) { a.test(x86::dword_ptr(x86::esi, host::offsets::bessa::special_input), 0x40000000); });
    // The air command check reads the command eax points to.
    place_code(0x57C190, [](x86::Assembler& a) { a.movsx(x86::ecx, x86::word_ptr(x86::eax)); });
}

}  // namespace sim
