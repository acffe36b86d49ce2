// The host code at the C doll's sites: the loads the turn and wall stubs replay, the firing-delay
// test the early-turn stub stands on, the expiry test, and the hit-point test whose send-away the
// explosion tail enters. The doll's routines and vtable entries (3 and 17) are the shared fakes of
// host_character_routines and host_balance.
#include "hook/code_writer.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace vorna = host::offsets::vorna;
namespace site = host::sites::vorna::c_series;

constexpr int8_t kHostFiringDelay = 60;
constexpr int8_t kHostExpiry = 60;
constexpr int16_t kHostDollHpFloor = -600;

}  // namespace

void place_vorna_c_doll_sites() {
    // Both turn sites load the doll's target (6 bytes).
    for (uint32_t site : {0x529436u, 0x52929Bu})
        place_code(site, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, vorna::attacks::target)); });
    place_code(0x52907C, [](x86::Assembler& a) { a.mov(x86::ecx, x86::dword_ptr(x86::esi, vorna::parameters)); });
    // The first shot waits for the firing delay (its immediate byte at 0x52920E); the conditional
    // jump after it at 0x52920F is where the early-turn stub stands.
    place_code(0x529208, [](x86::Assembler& a) {
        a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), kHostFiringDelay);
        a.jge(asmjit::imm(0x5287D5));
    });
    // Expiry: past the delay the doll goes (13 bytes up to 0x5299F7).
    place_code(0x5299EA, [](x86::Assembler& a) {
        a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), kHostExpiry);
        a.jg(asmjit::imm(0x529AB6));
    });
    // The expired doll's code reads the compare's flags; the other path loads the off-screen bound.
    place_flag_reader(0x529AB6, x86::CondCode::kSignedGT);
    // The doll's sequence switch goes on by the flags of the host's compares of the owner's sequence:
    // equal where the doll fires, not equal at the other address, which fire support's refusal
    // reaches by its own compare too.
    place_flag_reader(site::doll_sequence_fires, x86::CondCode::kEqual);
    place_flag_reader(site::doll_sequence_other, x86::CondCode::kNotEqual);
    // Broken below its hit-point floor (the word at 0x529025) the doll is sent away through
    // entry 3 of its vtable at 0x52903D; otherwise the host goes on at 0x529043.
    place_code(0x52901E, [](x86::Assembler& a) {
        a.cmp(x86::word_ptr(x86::esi, off::hp), kHostDollHpFloor);
        a.jge(asmjit::imm(0x529043));
        a.mov(x86::edx, x86::dword_ptr(x86::esi));
        a.mov(x86::eax, x86::dword_ptr(x86::edx, 3 * 4));
        a.jmp(asmjit::imm(0x52903D));
    });
}

}  // namespace sim
