// The host code at vorna's C-series sites on the player's side and around the doll's timings: the
// sequence pushes of the C inputs, the immediates the installer rewrites (spirit delays and card
// gains pushed, the doll's compares), the launch code's operands, the off-screen operands and the
// host's own colour code. The doll's displaced code at its stub sites is placed with the doll.
#include <cstdint>
#include <utility>

#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

// An instruction whose last byte is an 8-bit immediate at `immediate`, emitted at its start.
void place_with_imm8(uint32_t immediate, uint32_t length, const std::function<void(x86::Assembler&)>& emit) {
    place_code(immediate - (length - 1), emit);
}

void place_inputs() {
    // Each C input pushes its sequence (5 bytes); the alternative 5C's push is the one whose
    // immediate the installer rewrites.
    const std::pair<uint32_t, uint32_t> pushes[] = {{0x526F32, 414}, {0x526E78, 416}, {0x526DB9, 419}, {0x526E17, 412}};
    for (auto [site, sequence] : pushes) place_push_imm32(site + 1, sequence);
    // The spirit delays, card gains and the C patch level, each pushed as an argument.
    for (uint32_t immediate : {0x514A9Bu, 0x514C37u, 0x5150E6u, 0x515312u}) place_push_imm8(immediate, 60);
    for (uint32_t immediate : {0x514AA9u, 0x514C4Fu, 0x514372u}) place_push_imm8(immediate, 30);
    place_push_imm8(0x5154D5, 4);
    // The alternative 5C's spawn frame: cmp word [esi+frame_index], 3.
    place_with_imm8(0x514D47, 8, [](x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, off::frame_index), 3); });
}

void place_launch_operands() {
    const uint32_t distance = place_host_f32(40.0f), angle = place_host_f32(-80.0f), value = place_host_f64(108.0);
    for (uint32_t operand : {0x514A2Cu, 0x514BCAu, 0x514E86u, 0x514D62u, 0x515073u, 0x515297u, 0x515466u})
        place_operand_read(operand, OperandRead::f32, distance);
    for (uint32_t operand : {0x514A16u, 0x514E70u, 0x514D4Cu, 0x51505Du, 0x515450u})
        place_operand_read(operand, OperandRead::f32, angle);
    for (uint32_t operand : {0x514BEFu, 0x514EACu, 0x514D88u, 0x514A52u, 0x5152BCu, 0x51548Cu})
        place_operand_read(operand, OperandRead::f64, value);
}

void place_doll_timings() {
    // The doll's compares of its tick and bullet count with the host's own numbers (the firing
    // delay's compare at 0x529208 is placed with the doll's early-turn site).
    place_with_imm8(0x5293EE, 8, [](x86::Assembler& a) {
        a.cmp(x86::word_ptr(x86::esi, host::offsets::vorna::bullets_fired), 7);
    });
    place_with_imm8(0x5295ED, 7, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), 32); });
    place_code(0x5293D8, [](x86::Assembler& a) { a.long_().mov(x86::ecx, 3); });
    // The off-screen bounds the doll compares its position with.
    place_operand_read(0x5293F7, OperandRead::f32, place_host_f32(-40.0f));
    place_operand_read(0x52940E, OperandRead::f32, place_host_f32(1320.0f));
    place_operand_read(0x529A3E, OperandRead::f32, place_host_f32(-100.0f));
    place_operand_read(0x5299F9, OperandRead::f32, place_host_f32(1380.0f));
    place_operand_read(0x529A16, OperandRead::f64, place_host_f64(-100.0));
    place_operand_read(0x529A2D, OperandRead::f64, place_host_f64(1380.0));
    // The host's own bullet colour (16 bytes): colour 1, and the parameters reloaded.
    place_code(0x5299B8, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esi, host::offsets::vorna::owner_sequence_at_creation), 1);
        a.mov(x86::eax, x86::dword_ptr(x86::esi, host::offsets::vorna::parameters));
    });
}

}  // namespace

void place_vorna_c_series_sites() {
    place_inputs();
    place_launch_operands();
    place_doll_timings();
}

}  // namespace sim
