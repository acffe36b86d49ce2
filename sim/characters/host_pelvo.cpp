// The host code at pelvo's sites: the dash operands, the C-series offset multiplications, the
// state mark and the green spread's subsequence loads. The slot-10 method of pelvo's vtable is
// placed with the override objects' host.
#include "host/characters/pelvo.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_pelvo_sites() {
    const uint32_t host_speed = place_host_f32(9.0f);
    for (uint32_t operand : {0x4BE8CDu, 0x4BE727u, 0x4D1185u})
        place_operand_read(operand, OperandRead::f32, host_speed);
    // 6c: imul edx, ecx, imm8 with the immediate at the site; j6c: the imm32 form the jump replaces.
    place_code(0x4D6ABE, [](x86::Assembler& a) { a.imul(x86::edx, x86::ecx, 40); });
    place_code(0x4D6AFA, [](x86::Assembler& a) { a.imul(x86::edx, x86::ecx, 300); });
    place_code(0x4C4A94, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, off::pelvo::field_18c), 8); });
    place_code(0x4DB578, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    place_code(0x4E51F3, [](x86::Assembler& a) { a.movzx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
}

}  // namespace sim
