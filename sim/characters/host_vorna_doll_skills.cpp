// The host code at vorna's doll-skill sites: the instructions the jumps displace (those the stubs
// replay are placed exactly, so a patched run can be held against the host's own), the host's
// calls of its cancel-level query the spear rows replace, and the redirected operands.
#include "hook/code_writer.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace vorna = host::offsets::vorna;
namespace site = host::sites::vorna;

void place_operands() {
    const uint32_t host_offset = place_host_f32(15.0f);
    for (uint32_t operand : {0x518077u, 0x5180E2u, 0x51814Fu, 0x5185BFu, 0x51862Au, 0x518697u, 0x518350u, 0x5183BDu,
                             0x51842Au, 0x51892Cu, 0x518999u, 0x518A06u, 0x51582Au, 0x515840u})
        place_operand_read(operand, OperandRead::f32, host_offset);
}

void place_jump_sites() {
    // The graze tolerance the host pushes: a fixed 30.
    place_code(0x52D968, [](x86::Assembler& a) { a.mov(x86::ecx, 30); });
    place_code(0x524A65, [](x86::Assembler& a) { a.call(asmjit::imm(host::addr::game_routine_463530)); });
    place_code(0x525CC8, [](x86::Assembler& a) {
        a.sub(x86::eax, 101);
        a.cmp(x86::eax, 7);
    });
    place_code(0x52DA40, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::owner)); });
    // The hit reactions the persist rows empty: eax := the object's state (8 bytes, then 2).
    for (uint32_t run : {0x52C518u, 0x52A2FCu})
        place_code(run, [](x86::Assembler& a) {
            a.mov(x86::edx, x86::dword_ptr(x86::esi, off::object_state));
            a.mov(x86::edx, x86::edx);  // two bytes that are not NOP
            a.mov(x86::eax, x86::edx);
        });
    place_code(0x52C5F2, [](x86::Assembler& a) { a.movsx(x86::edi, x86::word_ptr(x86::esi, off::subsequence)); });
    place_code(0x5264E3, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::object_state), 1); });
    for (uint32_t run : {0x529DF2u, 0x52A03Eu, 0x5253A9u, 0x52AE28u})
        place_code(run, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::object_state)); });
    place_code(0x5254DA, [](x86::Assembler& a) { a.push(500); });
    for (uint32_t compare : {0x52A796u, 0x52BAF3u})
        place_code(compare, [](x86::Assembler& a) {
            a.cmp(x86::word_ptr(x86::esi, off::hp), x86::cx);
            a.nop();
        });
    // The sticky test of the volatile doll, held in esi: its level compare's immediate lies at
    // 0x53DB6B.
    place_code(0x53DB5F, [](x86::Assembler& a) {
        asmjit::Label below = a.newLabel();
        a.mov(x86::eax, x86::dword_ptr(x86::esi, off::owner));
        a.cmp(x86::byte_ptr(x86::eax, vorna::volatile_doll_skill), 2);
        a.jb(below);
        a.inc(x86::byte_ptr(x86::esi, vorna::object_flag_194));
        a.bind(below);
    });
    place_code(0x52AF66, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::object_state)); });
    // The volatile doll's stick test compares that state: the code where it sticks reads equal, the
    // other not equal.
    place_flag_reader(site::volatile_sticks, x86::CondCode::kEqual);
    place_flag_reader(site::volatile_no_stick, x86::CondCode::kNotEqual);
    place_code(0x517971, [](x86::Assembler& a) { a.movsx(x86::ebx, x86::byte_ptr(x86::esi, vorna::volatile_level_skill)); });
}

// The spear dolls' cancel-level queries: push the sequence, this = the player, call.
void place_cancel_queries() {
    for (uint32_t call : {0x526861u, 0x5268A8u, 0x5265ADu, 0x526633u, 0x52651Du, 0x526907u})
        place_code(call, [](x86::Assembler& a) { a.call(asmjit::imm(host::addr::game_routine_489610)); });
}

}  // namespace

void place_vorna_doll_skills_sites() {
    place_operands();
    place_jump_sites();
    place_cancel_queries();
}

}  // namespace sim
