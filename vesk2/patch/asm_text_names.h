#pragma once
// The words of assembly text: registers, size words, prefixes and mnemonic spellings.
#include <asmjit/x86.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk2::asm_text {

// A word with a fixed meaning in operands or before a mnemonic.
struct Keyword {
    enum class Kind : uint8_t { kRegister, kSize, kPtr, kShort, kNear, kPrefix };
    Kind kind;
    asmjit::x86::Reg reg;        // kRegister: general, segment, x87 (st, st0-st7), MMX, SSE
    uint32_t size = 0;           // kSize: bytes (byte, word, dword, fword, qword, tword, xmmword ...)
    asmjit::InstOptions prefix = asmjit::InstOptions::kNone;  // kPrefix: lock, rep, repe/z, repne/nz
};

// The keyword a word spells, in any letter case; nullptr for every other word.
const Keyword* find_keyword(std::string_view word);

// A string instruction in its operand-less spelling (movsd, rep stosb ...): the instruction and
// the element size. Only the operand-less forms; "movsd xmm0, xmm1" is the SSE instruction.
struct StringInstruction {
    asmjit::InstId id;
    uint32_t size;
};
std::optional<StringInstruction> find_string_instruction(std::string_view lower_mnemonic);

// The instruction of a lower-case mnemonic, by asmjit's own table plus the spellings
// disassemblers print that the table lacks. kIdNone when unknown.
asmjit::InstId find_instruction(std::string_view lower_mnemonic);

}  // namespace vesk2::asm_text
