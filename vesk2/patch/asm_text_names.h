#pragma once
// The words of assembly text: registers, size words, prefixes and mnemonic spellings.
#include <asmjit/x86.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk2::asm_text {

// A register by its name (lower case): general, segment, x87 (st, st0-st7), MMX and SSE.
std::optional<asmjit::x86::Reg> find_register(std::string_view name);
// Bytes of a size word (byte, word, dword, fword, qword, tword, oword, xmmword, ymmword).
std::optional<uint32_t> find_size_word(std::string_view name);
// Instruction options of a prefix word (lock, rep, repe, repz, repne, repnz).
std::optional<asmjit::InstOptions> find_prefix(std::string_view name);

// A string instruction in its operand-less spelling (movsd, rep stosb ...): the instruction and
// the element size. Only the operand-less forms; "movsd xmm0, xmm1" is the SSE instruction.
struct StringInstruction {
    asmjit::InstId id;
    uint32_t size;
};
std::optional<StringInstruction> find_string_instruction(std::string_view mnemonic);

// The instruction of a mnemonic, by asmjit's own table plus the spellings disassemblers print
// that the table lacks. kIdNone when unknown.
asmjit::InstId find_instruction(std::string_view mnemonic);

}  // namespace vesk2::asm_text
