// The host code at wistel's sites: the spawn operands, the charge stores, the gauge runs with their
// cooldown immediates, the summons' cooldowns, the trap's gauge recovery and its test call, the
// j4c's and the sky serpent's checks. The slot of wistel's vtable is placed with the shared vtables.
#include "hook/code_writer.h"
#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/wistel.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

namespace {

void push_u32(uint32_t immediate) { place_push_imm32(immediate, 0x1000); }
// A gauge run: a store, the cooldown push at `immediate` (if any), nops to the run's end.
void gauge_run(uint32_t start, uint32_t length, uint32_t immediate = 0) {
    place_code(start, [&](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esi, off::object_state), x86::eax);
        nop_until(a, start, start + length);
    });
    if (immediate) push_u32(immediate);
}

}  // namespace

void place_wistel_sites() {
    const uint32_t host_value = place_host_f64(40.0);
    for (uint32_t operand : {0x740556u, 0x741130u, 0x74057Au, 0x741154u, 0x7406B0u, 0x7412C5u, 0x7406CAu, 0x7412DFu, 0x74602Eu})
        place_operand_read(operand, OperandRead::f64, host_value);
    for (uint32_t site : {0x74B8DAu, 0x74B984u})
        place_code(site, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, off::wistel::charge_ready), x86::al); });
    gauge_run(0x7516CF, 37, 0x7516DB);
    gauge_run(0x7512F8, 37, 0x751304);
    gauge_run(0x75134C, 37, 0x751358);
    gauge_run(0x75140F, 31, 0x751415);
    place_code(0x742909, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    gauge_run(0x7429C4, 12);
    gauge_run(0x7429D2, 34);
    for (uint32_t immediate : {0x7564D6u, 0x756599u, 0x7566D9u, 0x7564E0u, 0x7565A6u, 0x7566E3u, 0x756CB5u, 0x756D68u,
                               0x756F78u, 0x757056u, 0x7570F1u, 0x7575F2u, 0x7577E5u, 0x757603u, 0x7577F6u, 0x758A7Cu,
                               0x758AEFu, 0x758BFEu, 0x75915Au, 0x759263u, 0x75933Fu, 0x7597D9u})
        push_u32(immediate);
    for (uint32_t site : {0x759021u, 0x75902Du, 0x75935Bu, 0x759370u, 0x7597EAu, 0x759809u, 0x75981Eu})
        place_code(site, [](x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, off::wistel::charge_time), x86::eax); });
    // The host's own test: this in ecx, the answer in al.
    place_code(host::sites::wistel::trap_test_call, [](x86::Assembler& a) {
        a.call(asmjit::imm(host::addr::game_routine_487ea0));
    });
    place_code(0x762333, [](x86::Assembler& a) { a.movzx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    // The serpent's delay check: tick below the delay waits, otherwise it activates.
    place_code(0x754C14, [](x86::Assembler& a) {
        a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), 60);
        a.long_().jb(asmjit::imm(host::sites::wistel::serpent_waits));
    });
    place_code(0x754AF4, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::sequence_id)); });
}

}  // namespace sim
