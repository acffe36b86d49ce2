// The host code at sotka's sites: the instructions the jumps displace, the operands and the
// immediates the installer rewrites.
#include "host/characters/sotka.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;

void place_sotka_sites() {
    place_operand_read(0x71B78C, OperandRead::f32, place_host_f32(5.5f));
    place_operand_read(0x71B5DD, OperandRead::f64, place_host_f64(6.5));
    place_imm16(0x7242D1, 13);
    place_imm16(0x724497, 13);
    for (uint32_t site : {0x724DA8u, 0x72530Eu})
        place_code(site, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, host::offsets::sotka::rain_state), 0xB); });
    for (uint32_t immediate : {0x722782u, 0x722789u, 0x722792u, 0x72279Bu}) place_push_imm32(immediate, 99);
}

}  // namespace sim
