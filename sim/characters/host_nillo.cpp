// The host code at nillo's sites: the instructions the jumps displace, and the immediates and
// operands the installer rewrites. The routines nillo's bodies call are shared with other sets
// (host_character_routines.cpp).
#include "hook/code_writer.h"
#include "host/balance_routines.h"
#include "host/characters/nillo.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace nillo = host::offsets::nillo;

// The host's own f32 and f64 constants the flight and scourge operands read before the patches.
constexpr uint32_t kHostFloat = 0x87F300;
constexpr uint32_t kHostDouble = 0x87F308;

void place_constants() {
    place_f32(kHostFloat, 1.5f);
    place_f64(kHostDouble, 2.5);
}

void place_operand(uint32_t operand, bool f64) {
    if (f64)
        place_operand_read(operand, OperandRead::f64, kHostDouble);
    else
        place_operand_read(operand, OperandRead::f32, kHostFloat);
}

}  // namespace

void place_nillo_sites() {
    using namespace host::addr;
    place_constants();
    for (uint32_t operand : {0x769448u, 0x7695E0u, 0x769454u, 0x7695ECu, 0x769480u, 0x769618u}) place_operand(operand, false);
    for (uint32_t operand : {0x7695FEu, 0x78D5F0u}) place_operand(operand, true);
    // Flight costs: each pair pushes a regeneration delay and an amount.
    for (uint32_t delay : {0x7694BBu, 0x769659u}) {
        place_push_imm8(delay, 30);
        place_push_imm8(delay + 2, 20);
    }
    for (uint32_t delay : {0x7694CDu, 0x769671u}) {
        place_push_imm8(delay, 60);
        place_push_imm8(delay + 2, 20);
    }
    place_push_imm8(0x78480F, 20);
    place_push_imm8(0x78A119, 40);
    place_code(0x788DF1, [](x86::Assembler& a) { a.mov(x86::al, 0); });
    place_code(0x79A44A, [](x86::Assembler& a) { a.mov(x86::al, 0); });
    // Both bytes differ from what the row writes: a row written narrower than 16 bits shows.
    place_code(0x797BC5, [](x86::Assembler& a) { a.mov(x86::ax, 0xA0A0); });

    place_code(0x769408, [](x86::Assembler& a) {
        a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), x86::edi);
        a.fld(x86::dword_ptr(kHostFloat));
    });
    place_code(0x784870, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::object_state)); });
    // The dash-attack checks: the host's own compare of the sequence id.
    place_code(0x7869A8, [](x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, off::sequence_id), 200); });
    for (uint32_t site : {0x786FB5u, 0x7872C6u})
        place_code(site, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::sequence_tick)); });
    place_code(0x789F9D, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    for (uint32_t site : {0x770B2Cu, 0x770DFCu, 0x77A145u, 0x77A2B3u})
        place_code(site, [](x86::Assembler& a) { a.call(asmjit::imm(game_routine_487ca0)); });
    place_code(0x78B33F, [](x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, nillo::field_36c), 0); });
    // Where the long limbs' guard sends an inactive object the code reads the flags of its test:
    // the state byte equal to 0.
    place_flag_reader(0x78B784, x86::CondCode::kEqual);
    for (uint32_t site : {0x78BCCCu, 0x78D554u})
        place_code(site, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::object_state), 5); });
    for (uint32_t site : {0x772FE2u, 0x773387u})
        place_code(site, [](x86::Assembler& a) { a.movsx(x86::edi, x86::byte_ptr(x86::esi, nillo::skill_level_6aa)); });
    place_code(0x7738A1, [](x86::Assembler& a) {
        a.fldz();
        a.fstp(x86::dword_ptr(x86::esp, 0x18));
    });
    place_code(0x773B62, [](x86::Assembler& a) { a.call(asmjit::imm(game_routine_464980)); });
    // The host's spirit costs the jade patches empty, and the scourge's own activation.
    for (uint32_t run : {0x77323Bu, 0x7735EAu, 0x7739C0u, 0x773D70u})
        place_code(run, [](x86::Assembler& a) {
            a.push(120);
            a.push(200);
            a.mov(x86::ecx, x86::esi);
            a.call(asmjit::imm(game_consume_spirit));
            a.mov(x86::ecx, x86::esi);
            a.push(50);
            a.call(asmjit::imm(game_routine_487870));
        });
    place_code(0x78D622, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, nillo::field_194), 4); });
    place_code(0x76BEE0, [](x86::Assembler& a) {
        for (int i = 0; i < 0x80; ++i) a.nop();
    });
}

}  // namespace sim
