// The host code at hobra's sites: the instructions the jumps displace, the operands and the
// immediates the installer rewrites.
#include "host/characters/hobra.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace site = host::sites::hobra;

void place_hobra_sites() {
    place_code(0x5F2214, [](x86::Assembler& a) { a.cmp(x86::byte_ptr(x86::esi, off::frame_index), 2); });
    place_push_imm32(0x60B7CD, 303);
    place_code(0x5F1537, [](x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, off::frame_index), 3); });
    // The 2a's code goes on by the flags of that compare: another frame than 3 at the first
    // address, the third frame not yet charged at the second.
    place_flag_reader(site::charge_other_frame, x86::CondCode::kNotEqual);
    place_flag_reader(site::charge_not_ready, x86::CondCode::kEqual);
    for (uint32_t site : {0x5F1951u, 0x5F1C7Fu, 0x5F1AC7u})
        place_code(site, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    place_operand_read(0x60C84A + 2, OperandRead::f32, place_host_f32(1.0f));
    place_push_imm8(0x60C901, 60);
    place_imm16(0x5F4F5F, 25);
    place_imm16(0x5F4F72, 100);
    place_code(0x5F4F7A, [](x86::Assembler& a) { a.cmp(x86::ax, 30); });
    place_push_imm8(0x5F4BF4, 15);
    place_push_imm8(0x5F4C03, 100);
    place_code(0x5F4C2C, [](x86::Assembler& a) { a.cmp(x86::cx, 30); });
    // The code after each charge compare reads its flags: equal at the first address, not at the other.
    for (auto [equal, differs] : {std::pair{0x5F4F7Fu, 0x5F4FDAu}, {0x5F4C31u, 0x5F4C8Cu}}) {
        place_flag_reader(equal, x86::CondCode::kEqual);
        place_flag_reader(differs, x86::CondCode::kNotEqual);
    }
    place_code(0x60F5C5, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::object_state), 5); });
    place_imm16(0x5FFB9C, 300);
    place_operand_read(0x5FF282, OperandRead::f32, place_host_f32(3.0f));
    place_operand_read(0x5FF90A, OperandRead::f32, place_host_f32(9.0f));
    place_operand_read(0x5FF916, OperandRead::f32, place_host_f32(0.25f));
    place_operand_read(0x5FF928, OperandRead::f64, place_host_f64(4.0));
}

}  // namespace sim
