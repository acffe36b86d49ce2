// The host code at mabrun's sites: the instructions the jumps displace, the operand and the
// immediates the installer rewrites.
#include "host/characters/mabrun.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace own = host::offsets::mabrun;
namespace site = host::sites::mabrun;

// Called from place_character_sites after hobra's sites and before wistel's, so a site shared with
// a later set ends up holding that later set's code.
void place_mabrun_sites() {
    place_push_imm32(0x6C34D8, 0x190);
    place_push_imm32(0x6C35E3, 0x194);
    // The two drill_hits stores write different sources, a register here and the immediate 5 next.
    place_code(0x6D1F0F, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, own::drill_hits), x86::cl); });
    place_code(0x6D1F1F, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, own::drill_hits), 5); });
    place_operand_read(0x6C3CE1, OperandRead::f32, place_host_f32(0.1f));
    place_push_imm8(0x6B2BED, 40);
    place_push_imm8(0x6C67C8, 1);
    for (uint32_t immediate : {0x6B372Eu, 0x6B3AA3u, 0x6B38B8u, 0x6B3C99u}) place_push_imm8(immediate, 20);
    // Two instructions at one site: a sign-extended word read through eax, then bx sign-extended
    // into edx.
    place_code(0x6C2822, [](x86::Assembler& a) {
        a.movsx(x86::eax, x86::word_ptr(x86::eax));
        a.movsx(x86::edx, x86::bx);
    });
    place_push_imm8(0x6CB7EB, 100);
    // These four immediates use the 32-bit push form, unlike the 8-bit push just above.
    for (uint32_t immediate : {0x6CB803u, 0x6CB82Cu, 0x6CBD00u, 0x6CBD10u}) place_push_imm32(immediate, 300);
}

}  // namespace sim
