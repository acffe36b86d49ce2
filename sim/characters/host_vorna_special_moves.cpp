// The host code at vorna's special-move sites: the instructions the jumps displace or the stubs
// branch on, the immediates and operands the installer rewrites, and the host's input dispatch
// that the 612 check sits in.
#include <cstdint>
#include <vector>

#include "host/character_routines.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

// The host's input dispatch: the case number in eax, 200 to 211 its own cases, each starting its
// sequence through game_routine_487b60; everything ends at 0x524FAD.
constexpr uint32_t kInputSwitch = 0x524EA4;
constexpr uint32_t kInputCases = 0x524EB9;
constexpr uint32_t kInputCaseCommon = 0x524F0D;
constexpr uint32_t kInputTable = 0x524F40;
constexpr uint32_t kInputDefault = 0x524F70;
constexpr uint32_t kInputDone = 0x524FAD;
constexpr int kInputCaseCount = 12;
constexpr uint32_t kInputCaseLength = 7;  // mov edx, imm32; jmp short

void place_input_dispatch() {
    // sub eax, 200; cmp eax, 11 in the host's own encoding (8 bytes), then the range check and
    // the jump through the table.
    place_bytes(kInputSwitch, {0x2D, 0xC8, 0x00, 0x00, 0x00, 0x83, 0xF8, 0x0B});
    place_code(kInputSwitch + 8, [](x86::Assembler& a) {
        a.long_().ja(asmjit::imm(kInputDefault));
        a.jmp(x86::dword_ptr(uint64_t{kInputTable}, x86::eax, 2));
    });
    for (int k = 0; k < kInputCaseCount; ++k)
        place_code(kInputCases + kInputCaseLength * static_cast<uint32_t>(k), [k](x86::Assembler& a) {
            a.long_().mov(x86::edx, 500 + k);
            a.short_().jmp(asmjit::imm(kInputCaseCommon));
        });
    place_code(kInputCaseCommon, [](x86::Assembler& a) {
        a.push(0);
        a.push(x86::edx);
        a.mov(x86::ecx, x86::esi);
        a.call(asmjit::imm(host::addr::game_routine_487b60));
        a.jmp(asmjit::imm(kInputDone));
    });
    for (int k = 0; k < kInputCaseCount; ++k)
        place_u32(kInputTable + 4 * static_cast<uint32_t>(k), kInputCases + kInputCaseLength * static_cast<uint32_t>(k));
    place_code(kInputDefault, [](x86::Assembler& a) { a.jmp(asmjit::imm(kInputDone)); });
    place_code(kInputDone, [](x86::Assembler& a) { a.ret(); });
}

void place_puppet() {
    // The puppet's lifetime compare, whose flags the explosion branch at 0x51B05C reads.
    place_code(0x51B045, [](x86::Assembler& a) {
        a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), 300);
    });
    place_padded_code(0x51B04F, 0x51B05C, [](x86::Assembler&) {});
    place_code(0x51B05C, [](x86::Assembler& a) { a.long_().ja(asmjit::imm(0x51B080)); });
    place_padded_code(0x51B062, 0x51B06D, [](x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, off::object_state), 0); });
    place_operand_read(0x51B175, OperandRead::f32, place_host_f32(0.0f));
}

void place_dolls() {
    // The seeker dolls' own expiry (18 and 13 bytes).
    place_padded_code(0x5335B2, 0x5335C4, [](x86::Assembler& a) {
        a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), 600);
        a.mov(x86::dword_ptr(x86::esi, off::object_state), 5);
    });
    place_padded_code(0x533720, 0x53372D, [](x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, off::object_state), 5); });
    place_push_imm8(0x51ADA8, 90);
    place_push_imm8(0x519FD7, 39);
    place_operand_read(0x5312D0, OperandRead::f64, place_host_f64(1.0));
    place_operand_read(0x531347, OperandRead::f64, place_host_f64(0.25));
    place_operand_read(0x53EC8F, OperandRead::f64, place_host_f64(18.0));
    place_code(0x51B573, [](x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, off::subsequence), 0); });
    place_code(0x5369C1, [](x86::Assembler& a) { a.movzx(x86::ecx, x86::word_ptr(x86::esi, off::subsequence)); });
    place_operand_read(0x532713, OperandRead::f64, place_host_f64(2.0));
    // The dolls war's own recovery check the body replaces.
    place_padded_code(0x51A86B, 0x51A882, [](x86::Assembler& a) {
        a.cmp(x86::word_ptr(x86::esi, off::frame_index), 10);
        a.short_().jne(asmjit::imm(0x51A882));
    });
    place_code(0x51B81C, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), 90); });
    place_push_imm32(0x525251, 571);
}

}  // namespace

void place_vorna_special_moves_sites() {
    place_input_dispatch();
    place_puppet();
    place_dolls();
}

}  // namespace sim
