/*
 * Builds hook::Emitter closures that each write one to three x86 instructions into an asmjit
 * Assembler when a stub is put together. Field emitters address the current object through esi, or
 * through a given base register, at offsets from host::offsets. Cell emitters bake in the absolute
 * address of a module global, so the stub reads the cell's value each time it runs, not the value
 * it held when the stub was built. borrowed_register_cell and fpu_scratch_cell are the two shared
 * scratch cells. A borrow must be matched by a give_back of the same register before anything else
 * borrows. then() chains emitters so that several replayed instructions fill one slot of a row.
 */
#include "nextvesk/balance/replayed_code.h"

#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

// Holds one 32-bit register only between a borrow and its give_back.
uint32_t borrowed_register_cell = 0;
// pop_fpu_to_scratch writes a 32-bit float here, so the FPU stack loses its top as the host's own
// store would have.
float fpu_scratch_cell = 0;

namespace replay {

namespace off = host::offsets;

// Sign-extends the 16-bit id into eax, always from esi, as the dispatch sites do.
hook::Emitter load_sequence_id() {
    return [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::sequence_id)); };
}
// reg.r32() widens any register view to 32 bits, so passing ax still gives movzx eax. object may
// be any base, such as eax holding the owner.
hook::Emitter load_sequence_id_zero_extended(x86::Gp reg, x86::Gp object) {
    return [reg, object](x86::Assembler& a) { a.movzx(reg.r32(), x86::word_ptr(object, off::sequence_id)); };
}
hook::Emitter load_subsequence() {
    return [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); };
}
hook::Emitter load_subsequence_zero_extended() {
    return [](x86::Assembler& a) { a.movzx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); };
}
// compare_object_state(5) emits cmp dword [esi+object_state], 5. The offset is cast to the signed
// displacement asmjit takes.
hook::Emitter compare_object_state(int32_t k) { return compare_field(off::object_state, k); }
hook::Emitter compare_field(uint32_t offset, int32_t k) {
    return [offset, k](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, static_cast<int32_t>(offset)), k); };
}
hook::Emitter store_byte_18c(uint8_t k) {
    return [k](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, off::field_18c), k); };
}
hook::Emitter load_sequence_tick(x86::Gp reg) { return load_field(reg, off::sequence_tick); }
hook::Emitter load_owner(x86::Gp reg) { return load_field(reg, off::owner); }
hook::Emitter load_field(x86::Gp reg, uint32_t offset) {
    return [reg, offset](x86::Assembler& a) { a.mov(reg.r32(), x86::dword_ptr(x86::esi, static_cast<int32_t>(offset))); };
}
// The cell's address is fixed when the emitter is built, so the cell must outlive every stub built
// from it.
hook::Emitter push_cell(const uint32_t& cell) {
    return [p = address_of_object(&cell)](x86::Assembler& a) { a.push(x86::dword_ptr(p)); };
}
hook::Emitter push_cell(const int32_t& cell) {
    return [p = address_of_object(&cell)](x86::Assembler& a) { a.push(x86::dword_ptr(p)); };
}
hook::Emitter load_cell(x86::Gp reg, const uint32_t& cell) {
    return [reg, p = address_of_object(&cell)](x86::Assembler& a) { a.mov(reg.r32(), x86::dword_ptr(p)); };
}
hook::Emitter load_cell(x86::Gp reg, const uint16_t& cell) {
    return [reg, p = address_of_object(&cell)](x86::Assembler& a) {
        // A 16-bit register takes the word as it is. Any other width goes through movzx into its
        // 32-bit view, so al here becomes movzx eax, word [cell].
        if (reg.isGpw())
            a.mov(reg, x86::word_ptr(p));
        else
            a.movzx(reg.r32(), x86::word_ptr(p));
    };
}
hook::Emitter load_cell(x86::Gp reg, const uint8_t& cell) {
    return [reg, p = address_of_object(&cell)](x86::Assembler& a) {
        // Only a low byte register loads directly. ah is not one, so it becomes movzx eax, byte
        // [cell].
        if (reg.isGpbLo())
            a.mov(reg, x86::byte_ptr(p));
        else
            a.movzx(reg.r32(), x86::byte_ptr(p));
    };
}
// The routine is the host's absolute address, used as the call target.
hook::Emitter call_host(uint32_t routine) {
    return [routine](x86::Assembler& a) { a.call(asmjit::imm(routine)); };
}
hook::Emitter load_constant(x86::Gp reg, uint32_t value) {
    return [reg, value](x86::Assembler& a) { a.mov(reg.r32(), asmjit::imm(value)); };
}
hook::Emitter pop_fpu_to_scratch() {
    return [](x86::Assembler& a) { a.fstp(x86::dword_ptr(address_of_object(&fpu_scratch_cell))); };
}
hook::Emitter borrow(x86::Gp reg) {
    return [reg](x86::Assembler& a) { a.mov(x86::dword_ptr(address_of_object(&borrowed_register_cell)), reg.r32()); };
}
hook::Emitter give_back(x86::Gp reg) {
    return [reg](x86::Assembler& a) { a.mov(reg.r32(), x86::dword_ptr(address_of_object(&borrowed_register_cell))); };
}
// first's instructions always precede second's.
hook::Emitter then(hook::Emitter first, hook::Emitter second) {
    return [first, second](x86::Assembler& a) {
        first(a);
        second(a);
    };
}
// Nests to the left, so the order is first, second, then third.
hook::Emitter then(hook::Emitter first, hook::Emitter second, hook::Emitter third) {
    return then(then(std::move(first), std::move(second)), std::move(third));
}

}  // namespace replay

}  // namespace nextvesk::balance
