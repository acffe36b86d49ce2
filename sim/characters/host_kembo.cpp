// The host code at kembo's sites: movement operands and immediates, the vengeful nuclear spirits'
// aim, count and release checks, and the spirit cost's speed store. The slot of kembo's object
// vtable is placed with the shared vtables.
#include "hook/code_writer.h"
#include "host/characters/kembo.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_kembo_sites() {
    const uint32_t host_value = place_host_f32(1.5f);
    for (uint32_t operand : {0x7ABD69u, 0x7AC152u, 0x7A0A13u, 0x7A0C73u, 0x7A0559u})
        place_operand_read(operand, OperandRead::f32, host_value);
    place_operand_read(0x7C26C1, OperandRead::f64, place_host_f64(2.5));
    place_code(0x7A0501 - 2, [](x86::Assembler& a) { a.mov(x86::ax, 0x10); });
    place_push_imm8(0x7AFAA7, 0x20);
    place_push_imm32(0x7C27C2, 300);
    // The spirits aim along their own player's direction and take the skill byte as it is.
    place_code(0x7C2658, [](x86::Assembler& a) { a.movsx(x86::eax, x86::byte_ptr(x86::ecx, off::direction)); });
    place_code(0x7C263B, [](x86::Assembler& a) {
        a.movsx(x86::edx, x86::byte_ptr(x86::ecx, off::kembo::spirits_skill_level));
    });
    place_code(0x7C2797, [](x86::Assembler& a) { a.movzx(x86::ecx, x86::word_ptr(x86::eax, off::sequence_id)); });
    place_padded_code(0x7A796D, 0x7A797C, [](x86::Assembler& a) {
        a.fstp(x86::dword_ptr(x86::esi, off::speed_x));
    });
}

}  // namespace sim
