// The host code at korrish's sites: the immediates and f32 operands the installer rewrites and the
// autumn edge's homing compare.
#include "host/characters/korrish.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_korrish_sites() {
    for (uint32_t immediate : {0x554EB5u, 0x54CF1Au, 0x55B84Eu, 0x54F07Fu, 0x54EA03u, 0x54EC46u, 0x551E95u, 0x552194u})
        place_push_imm8(immediate, 7);
    const uint32_t host_value = place_host_f32(1.5f);
    for (uint32_t operand : {0x549BF9u, 0x549F41u, 0x5483F7u, 0x548B2Au, 0x548720u, 0x5485B9u, 0x548D2Cu, 0x548E8Au, 0x5491EAu})
        place_operand_read(operand, OperandRead::f32, host_value);
    // The homing compare: the owner, then its skill byte against the level the host keeps in bl.
    place_code(0x55E7DC, [](x86::Assembler& a) {
        a.mov(x86::eax, x86::dword_ptr(x86::esi, off::owner));
        a.cmp(x86::byte_ptr(x86::eax, off::korrish::autumn_edge_skill_level), x86::bl);
    });
}

}  // namespace sim
