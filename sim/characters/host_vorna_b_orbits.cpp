// The host code at the B-series installer's sites: the bullet motion whose store the orbit stub
// takes off the FPU, the bullet's route test, and the two sequence pushes the installer rewrites.
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

// The bullet's x moved by its speed on the FPU, the store at 0x527C2D last.
constexpr uint32_t kBulletMotion = 0x527C21;
// The route test from 0x527B4E up to the host's own way on at 0x527B59.
constexpr uint32_t kRouteTest = 0x527B4E, kRouteHost = 0x527B59, kRouteFollows = 0x527BBD;

}  // namespace

void place_vorna_b_orbits_sites() {
    place_code(kBulletMotion, [](x86::Assembler& a) {
        a.fld(x86::dword_ptr(x86::esi, off::position_x));
        a.fadd(x86::dword_ptr(x86::esi, off::speed_x));
        a.fstp(x86::dword_ptr(x86::esi, off::position_x));
    });
    place_code(kRouteTest, [](x86::Assembler& a) {
        a.cmp(x86::word_ptr(x86::esi, off::subsequence), 9);
        const uint32_t after_jump = kRouteTest + static_cast<uint32_t>(a.offset()) + 2;
        a.db(0x7F);  // jg short
        a.db(static_cast<uint8_t>(kRouteFollows - after_jump));
        nop_until(a, kRouteTest, kRouteHost);
    });
    // The j5B path whose sequence the installer (404) and j2B (456) rewrite, and the 5B path
    // whose push becomes 402's.
    place_push_imm32(0x526B1B, 406);
    place_push_imm32(0x5269EF, 400);
}

}  // namespace sim
