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

// A word of up to eight characters, lower-cased and packed into two 32-bit halves; empty for
// longer words. (32-bit halves: 64-bit arithmetic is slow on this target.)
struct PackedWord {
    uint32_t lo = 0, hi = 0;
    bool operator==(const PackedWord&) const = default;
    bool empty() const { return lo == 0; }
};

inline PackedWord pack_word(std::string_view text) {
    PackedWord key;
    if (text.empty() || text.size() > 8) return key;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint8_t>(text[i]);
        c |= (c - 'A' < 26u) ? 0x20u : 0u;
        if (i < 4) key.lo |= c << (8 * i);
        else key.hi |= c << (8 * (i - 4));
    }
    return key;
}

// Every word of every operand is looked up, so the keywords sit in an open-addressing table
// keyed by their packed form, and the lookup is inline in the lexer.
class KeywordTable {
public:
    KeywordTable();
    const Keyword* find(PackedWord key) const {
        if (key.empty()) return nullptr;
        for (uint32_t slot = hash(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (slots_[slot].key == key) return &slots_[slot].keyword;
            if (slots_[slot].key.empty()) return nullptr;
        }
    }

private:
    static constexpr uint32_t kSlots = 256;  // more than three times the keywords
    static uint32_t hash(PackedWord key) { return ((key.lo * 0x9E3779B1u) ^ (key.hi * 0x85EBCA77u)) >> 24; }
    struct Slot {
        PackedWord key;
        Keyword keyword{Keyword::Kind::kPtr, asmjit::x86::Reg()};
    };
    Slot slots_[kSlots];
};

extern const KeywordTable keyword_table;

// The keyword a word spells, in any letter case; nullptr for every other word.
inline const Keyword* find_keyword(std::string_view word) { return keyword_table.find(pack_word(word)); }

// A string instruction in its operand-less spelling (movsd, rep stosb ...): the instruction and
// the element size. Only the operand-less forms; "movsd xmm0, xmm1" is the SSE instruction.
struct StringInstruction {
    asmjit::InstId id;
    uint32_t size;
};
std::optional<StringInstruction> find_string_instruction(std::string_view lower_mnemonic);

// The instruction of a mnemonic in any letter case, by asmjit's own table plus the spellings
// disassemblers print that the table lacks. kIdNone when unknown.
asmjit::InstId find_instruction(std::string_view lower_mnemonic);

}  // namespace vesk2::asm_text
