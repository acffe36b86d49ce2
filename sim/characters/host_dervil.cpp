// The host code at dervil's sites: the instructions the jumps displace, the operands and the
// immediates the installer rewrites.
#include "host/characters/dervil.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_dervil_sites() {
    place_code(0x64780F, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, host::offsets::dervil::field_75c), 0); });
    place_push_imm8(0x65A8FC, 2);
    // The single-instance check of the C bullet: it reads the owner first.
    place_code(0x65A6AB, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::owner)); });
    place_operand_read(0x64C8A4, OperandRead::f32, place_host_f32(1.0f));
    place_operand_read(0x64C9A4, OperandRead::f32, place_host_f32(1.0f));
    place_code(0x6632DA, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, host::offsets::dervil::spirit_state), 0); });
    place_padded_code(0x64A92F, 0x64A93B, [](x86::Assembler& a) {
        a.cmp(x86::word_ptr(x86::esi, off::frame_index), 8);
        a.jb(asmjit::imm(0x64A954));
    });
    // The code on either side of that jump reads its flags: not below where it goes on, below where
    // it jumps.
    place_flag_reader(0x64A93B, x86::CondCode::kUnsignedGE);
    place_flag_reader(0x64A954, x86::CondCode::kUnsignedLT);
    place_push_imm8(0x65E7F0, 10);
    place_push_imm8(0x65E7F7, 10);
    // Both computations push the dervil's own position_x.
    for (uint32_t site : {0x64FF0Au, 0x64FF64u})
        place_code(site, [](x86::Assembler& a) { a.push(x86::dword_ptr(x86::esi, off::position_x)); });
    place_code(0x6539DD, [](x86::Assembler& a) {
        a.mov(x86::ecx, x86::esi);
        a.push(5);
        a.mov(x86::eax, x86::dword_ptr(x86::ecx));
        a.call(x86::dword_ptr(x86::eax, 0x14));
    });
}

}  // namespace sim
