// The host code at vorna's B-series sites: the sequence pushes of the B inputs, the loads the fast
// 5B and jB tests replay, and the operands the slow and fast bullet speeds redirect.
#include <utility>

#include "hook/code_writer.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;

}  // namespace

void place_vorna_b_series_sites() {
    const uint32_t host_speed = place_host_f32(8.0f);
    for (uint32_t operand : {0x528E60u, 0x528C51u, 0x528CAEu, 0x513FE4u}) place_operand_read(operand, OperandRead::f32, host_speed);
    // Each B input pushes its sequence (5 bytes) and goes on at the shared start of a move.
    const std::pair<uint32_t, uint32_t> pushes[] = {{0x526AD4, 400}, {0x526BD6, 404}, {0x526B35, 406}};
    for (auto [site, sequence] : pushes) place_push_imm32(site + 1, sequence);
    place_code(0x513FA7, [](x86::Assembler& a) { a.mov(x86::edi, 1); });
    for (uint32_t site : {0x514410u, 0x51479Cu}) place_code(site, [](x86::Assembler& a) { a.mov(x86::ebx, 1); });
    place_vorna_b_direct_shots_sites();
    place_vorna_b_orbits_sites();
}

}  // namespace sim
