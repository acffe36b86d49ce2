// The host code at vorna's normal and air attack sites: the instructions the jumps displace or the
// stubs branch around, the immediates and operands the installer rewrites, and the host paths the
// 6A choice and the FJA choice lead into.
#include "host/character_routines.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

x86::Mem frame_index() { return x86::word_ptr(x86::esi, off::frame_index); }

// The host starts a pushed sequence through slot 2 of the player's vtable, which eax holds.
void call_slot2(x86::Assembler& a) {
    a.mov(x86::ecx, x86::esi);
    a.call(x86::dword_ptr(x86::eax, 2 * 4));
}
void start_pushed_sequence(x86::Assembler& a) {
    a.mov(x86::eax, x86::dword_ptr(x86::esi));
    call_slot2(a);
}

void place_dial_a_and_2a() {
    // The AAA drop the body replaces: the host's own sound and slide.
    place_padded_code(0x513D80, 0x513DB7, [](x86::Assembler& a) {
        a.push(28);
        a.call(asmjit::imm(host::addr::game_routine_439490));
        a.mov(x86::byte_ptr(x86::esi, 0x49A), 0);
    });
    // The charge motion check: cx holds the host's frame, compared with frame_index.
    place_code(0x513F34, [](x86::Assembler& a) {
        a.mov(x86::cx, 5);
        a.cmp(frame_index(), x86::cx);
        a.jl(asmjit::imm(0x513F60));
    });
    // The alt A choice: the host pushes 5A's sequence and starts it.
    place_code(0x526708, [](x86::Assembler& a) {
        a.push(301);
        start_pushed_sequence(a);
    });
    // 2A: the slide decay block with its f64 operand, and the slide start with its f32 operand.
    uint32_t decay = place_host_f64(0.5);
    place_padded_code(0x51335E, 0x51337B, [](x86::Assembler& a) { a.fld(x86::dword_ptr(x86::esi, off::speed_x)); });
    place_operand_read(0x51337D, OperandRead::f64, decay);
    place_padded_code(0x513381, 0x5133A7, [](x86::Assembler& a) { a.fstp(x86::dword_ptr(x86::esi, off::speed_x)); });
    place_operand_read(0x5133D9, OperandRead::f32, place_host_f32(4.0f));
    place_code(0x5133DD, [](x86::Assembler& a) { a.fstp(x86::dword_ptr(x86::esi, off::speed_x)); });
}

void place_3a_and_6a() {
    place_code(0x52FEA0, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::owner)); });
    place_operand_read(0x5134C7, OperandRead::f64, place_host_f64(13.0));
    place_operand_read(0x5134CD, OperandRead::f64, place_host_f64(-10.0));
    place_operand_read(0x5134DA, OperandRead::f32, place_host_f32(20.0f));
    // The 6A choice on the host's path: 6A's sequence pushed and started.
    place_code(0x526647, [](x86::Assembler& a) {
        a.push(302);
        start_pushed_sequence(a);
    });
}

void place_fja_and_fa() {
    // The card gain check the FJA stub takes over: 13 bytes, then the two paths.
    place_padded_code(0x52F602, 0x52F60F, [](x86::Assembler& a) {
        a.cmp(x86::cx, 301);
        a.je(asmjit::imm(0x52F62A));
    });
    // The FJA choice: 12 bytes of the host's own 306 push, then the sequence start at 0x526536
    // (eax holds the player's vtable), which ends where the path without a start goes on.
    place_padded_code(0x526925, 0x526931, [](x86::Assembler& a) {
        a.push(306);
        a.mov(x86::eax, x86::dword_ptr(x86::esi));
    });
    place_padded_code(0x526536, 0x52653D, call_slot2);
    place_code(0x52377C, [](x86::Assembler& a) { a.fld(x86::dword_ptr(x86::esi, off::speed_x)); });
    place_operand_read(0x526752, OperandRead::f32, place_host_f32(100.0f));
    place_operand_read(0x52F64B, OperandRead::f32, place_host_f32(25.0f));
    place_operand_read(0x52F67B, OperandRead::f64, place_host_f64(2.0));
}

void place_j6a_to_j8a() {
    place_push_imm8(0x5137A0, 3);
    place_push_imm8(0x5137AB, 12);
    place_push_imm8(0x5137AD, 14);
    place_operand_read(0x530190, OperandRead::f64, place_host_f64(10.0));
    // j6A gravity onset: cx holds frame_index; below the onset the host goes on at 0x51378A. The code
    // at either address reads the compare's flags, as does the j8A's.
    place_code(0x51376F, [](x86::Assembler& a) {
        a.mov(x86::ax, 11);
        a.cmp(x86::cx, x86::ax);
        a.short_().jl(asmjit::imm(0x51378A));
    });
    place_flag_reader(0x51378A, x86::CondCode::kSignedLT);
    place_flag_reader(0x513778, x86::CondCode::kSignedGE);
    place_push_imm8(0x513731, 60);
    place_push_imm8(0x5303D7, 60);
    place_code(0x52F5AC, [](x86::Assembler& a) { a.movzx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    // j2A: the host stops her momentum (24 bytes).
    place_padded_code(0x5138EC, 0x513904, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esi, off::speed_x), 0);
        a.mov(x86::dword_ptr(x86::esi, off::speed_y), 0);
    });
    place_operand_read(0x513867, OperandRead::f32, place_host_f32(12.0f));
    place_padded_code(0x530478, 0x53049E, [](x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, off::object_state), 0); });
    // j8A: 10 bytes the instant land cancel removes, and the routine's exit it jumps to.
    place_padded_code(0x513B18, 0x513B22, [](x86::Assembler& a) { a.mov(x86::word_ptr(x86::esi, off::frame_index), 0); });
    place_code(0x510AD8, [](x86::Assembler& a) {
        a.pop(x86::esi);
        a.ret();
    });
    // j8A drop frame: cx holds frame_index; on the drop frame the host goes on at 0x513AD3.
    place_code(0x513ACA, [](x86::Assembler& a) {
        a.mov(x86::ax, 4);
        a.cmp(x86::cx, x86::ax);
        a.short_().jne(asmjit::imm(0x513ADF));
    });
    place_flag_reader(0x513AD3, x86::CondCode::kEqual);
    place_flag_reader(0x513ADF, x86::CondCode::kNotEqual);
}

}  // namespace

void place_vorna_attacks_sites() {
    place_dial_a_and_2a();
    place_3a_and_6a();
    place_fja_and_fa();
    place_j6a_to_j8a();
}

}  // namespace sim
