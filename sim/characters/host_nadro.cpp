// The host code at nadro's sites: the drop's speed, the 2A's hit runs and chain call, the 3A's
// ending, movement operands, the j.C landing check, the rain dance's runs and copy, the border's
// graze run and the amulet distances. The two slots of nadro's vtable are placed with the shared
// vtables.
#include "hook/code_writer.h"
#include "host/characters/nadro.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

namespace {

// A run of host code an option empties: a store, then nops to its end.
void run_of(uint32_t start, uint32_t length) {
    place_code(start, [&](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esi, off::nadro::hit_state), x86::eax);
        nop_until(a, start, start + length);
    });
}

}  // namespace

void place_nadro_sites() {
    // The drop: speed 8.0, then the push of the following call.
    place_code(0x4959FD, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esi, off::speed_x), 0x41000000);
        a.push(28);
        a.jmp(asmjit::imm(0x494C9D));
    });
    place_push_imm8(0x4950DF, 3);
    run_of(0x4950E2, 10);
    place_push_imm8(0x495105, 0x10);
    run_of(0x49510D, 103);
    place_push_imm32(0x4B04AE, 0x12C);  // the host's push in front of its chain call
    place_padded_code(0x4951F8, 0x495203, [](x86::Assembler& a) {
        a.mov(x86::ecx, x86::esi);
        a.push(1);
        a.call(asmjit::imm(host::addr::game_object_base_slot3));
    });
    const uint32_t host_speed = place_host_f32(6.0f);
    for (uint32_t operand : {0x4ACF33u, 0x49749Bu, 0x4974A7u, 0x4937DBu, 0x4925C6u})
        place_operand_read(operand, OperandRead::f32, host_speed);
    place_push_imm8(0x4B1C1D, 40);
    place_code(0x497A4C, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    place_push_imm8(0x4A0669, 2);
    for (uint32_t start : {0x4A15A6u, 0x4A1801u, 0x4A19E1u, 0x4A1BCDu}) run_of(start, 6);
    place_code(0x4B56B6, [](x86::Assembler& a) {
        a.fld(x86::dword_ptr(x86::eax, off::position_x));
        a.fstp(x86::dword_ptr(x86::esi, off::position_x));
    });
    run_of(0x4B32DB, 20);
    for (uint32_t immediate : {0x498400u, 0x49847Cu, 0x49850Du, 0x4985A7u, 0x498908u, 0x498984u, 0x498A15u, 0x498AA9u,
                               0x498B4Bu, 0x498BE7u, 0x498ED2u, 0x498F4Eu, 0x49940Du, 0x499489u, 0x49951Au, 0x4995B7u,
                               0x499659u, 0x4996F7u})
        place_push_imm8(immediate, 60);
}

}  // namespace sim
