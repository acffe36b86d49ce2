// The host code at jorvi's sites: the instructions the jumps displace or the ranges the
// replacement stubs stand in for, and the immediates and the operand the installer rewrites.
#include "hook/code_writer.h"
#include "host/characters/jorvi.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace jorvi = host::offsets::jorvi;

// A host range a replacement stub or a NOP run stands in for: a field store the test can see
// skipped, then filler up to `end`.
void place_range(uint32_t start, uint32_t end) {
    place_padded_code(start, end, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esi, off::object_state), 9);
    });
}

}  // namespace

void place_jorvi_sites() {
    place_range(0x6FA3D3, 0x6FA415);
    place_range(0x6E6B5E, 0x6E6B72);
    place_range(0x713ED5, 0x713EDC);
    place_range(0x6F080D, 0x6F0824);

    for (uint32_t immediate : {0x6FFE54u, 0x700168u, 0x701A5Du, 0x7021ABu, 0x6EDAFEu, 0x6EDF2Bu, 0x6EDD21u, 0x6EE171u,
                               0x6FD2AFu, 0x6FD1CFu})
        place_push_imm8(immediate, 1);
    for (uint32_t pair : {0x6F584Au, 0x6FADF5u}) {
        place_push_imm8(pair, 1);
        place_push_imm8(pair + 2, 1);
    }
    place_push_imm32(0x6FCFE4, 0x200);
    place_push_imm32(0x702B95, 3);
    place_operand_read(0x6EFF5A, OperandRead::f32, place_host_f32(4.5f));

    place_code(0x6E9606, [](x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, off::object_state), x86::edi); });
    place_code(0x700D2D, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::owner)); });
    place_code(0x6FC428, [](x86::Assembler& a) { a.push(0x1FE); });
    uint32_t host_angle = place_host_f32(30.0f);
    for (uint32_t site : {0x6EAC71u, 0x6EACD8u, 0x6EAEADu, 0x6EAF14u})
        place_code(site, [host_angle](x86::Assembler& a) { a.fld(x86::dword_ptr(host_angle)); });
    place_code(0x6FCB1D, [](x86::Assembler& a) { a.cmp(x86::byte_ptr(x86::esi, jorvi::skill_level_6a9), x86::al); });
    for (uint32_t site : {0x6EBD87u, 0x6EC098u})
        place_code(site, [](x86::Assembler& a) { a.movzx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    for (uint32_t site : {0x6EEF7Cu, 0x6EF295u})
        place_code(site, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::sequence_tick)); });
    place_code(0x6EC0DD, [](x86::Assembler& a) {
        a.mov(x86::edx, x86::dword_ptr(x86::esi));
        a.mov(x86::eax, x86::dword_ptr(x86::edx, 0xC));
        a.push(4);
    });
}

}  // namespace sim
