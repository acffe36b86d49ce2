#pragma once
// The host instructions stubs replay after (or before) their bodies, and the few instructions a
// stub runs in their place, written once for every set: a table names them where the host code shows
// the displaced instruction (body_stub(body, replay::compare_object_state(5))).
//
// A stub keeps its temporaries in module cells, never on the host's stack: a register it needs
// for a moment is borrowed into borrowed_register_cell and given back before the stub goes on,
// and an FPU value the host would have stored goes into fpu_scratch_cell. Neither cell may be
// held across a call, since another stub could borrow it meanwhile.
#include <asmjit/x86.h>

#include <cstdint>

#include "hook/stub.h"

namespace nextvesk::balance {

extern uint32_t borrowed_register_cell;
extern float fpu_scratch_cell;

namespace replay {

namespace x86 = asmjit::x86;

// movsx eax, word [esi+0x13C]: the sequence id load of the dispatch sites.
hook::Emitter load_sequence_id();
// movzx reg, word [object+0x13C]: another object's sequence id (the owner's, through eax).
hook::Emitter load_sequence_id_zero_extended(x86::Gp reg, x86::Gp object);
// movsx / movzx eax, word [esi+0x13E].
hook::Emitter load_subsequence();
hook::Emitter load_subsequence_zero_extended();
// cmp dword [esi+0x190], k: the object's whole 32-bit state.
hook::Emitter compare_object_state(int32_t k);
// cmp dword [esi+offset], k: any other 32-bit field compared with a constant.
hook::Emitter compare_field(uint32_t offset, int32_t k);
// mov byte [esi+0x18C], k.
hook::Emitter store_byte_18c(uint8_t k);
// mov reg, [esi+0x144] and mov reg, [esi+0x398].
hook::Emitter load_sequence_tick(x86::Gp reg = x86::eax);
hook::Emitter load_owner(x86::Gp reg = x86::eax);
// mov reg, dword [esi+offset]: any other 32-bit field load.
hook::Emitter load_field(x86::Gp reg, uint32_t offset);
// push dword [cell]: where the host pushed a constant (a sequence id) the stub pushes a cell.
hook::Emitter push_cell(const uint32_t& cell);
hook::Emitter push_cell(const int32_t& cell);
// mov reg, [cell], of the cell's width; a 16- or 8-bit cell into a 32-bit register is
// zero-extended (movzx).
hook::Emitter load_cell(x86::Gp reg, const uint32_t& cell);
hook::Emitter load_cell(x86::Gp reg, const uint16_t& cell);
hook::Emitter load_cell(x86::Gp reg, const uint8_t& cell);
// call of a host routine at its address, as the host's own call did.
hook::Emitter call_host(uint32_t routine);
// mov reg, imm: a constant the host loaded (edi := 1 before a loop).
hook::Emitter load_constant(x86::Gp reg, uint32_t value);
// fstp dword [fpu_scratch_cell]: takes the FPU top the host would have stored.
hook::Emitter pop_fpu_to_scratch();
// The borrowed register saved into and loaded back from borrowed_register_cell.
hook::Emitter borrow(x86::Gp reg);
hook::Emitter give_back(x86::Gp reg);
// Several pieces in order.
hook::Emitter then(hook::Emitter first, hook::Emitter second);
hook::Emitter then(hook::Emitter first, hook::Emitter second, hook::Emitter third);

}  // namespace replay

}  // namespace nextvesk::balance
