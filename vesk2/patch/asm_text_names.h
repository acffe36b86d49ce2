#pragma once
// The words of assembly text: registers, size words, prefixes and mnemonic spellings.
#include <asmjit/x86.h>

#include <cstdint>
#include <cstring>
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

// A word of up to eight characters, its case folded (fold_four) and packed into two 32-bit
// halves; empty for longer words. (32-bit halves: 64-bit arithmetic is slow on this target.)
struct PackedWord {
    uint32_t lo = 0, hi = 0;
    bool operator==(const PackedWord&) const = default;
    bool empty() const { return lo == 0; }
};

// Four packed characters lower-cased at once: a byte from 'A' to 'Z' gains 0x20, every other
// byte stays.
inline uint32_t lower_four(uint32_t x) {
    const uint32_t low7 = x & 0x7F7F7F7Fu;         // no carry from one byte into the next
    const uint32_t from_a = low7 + 0x3F3F3F3Fu;    // bit 7 set in each byte from 0x41 on
    const uint32_t past_z = low7 + 0x25252525u;    // bit 7 set in each byte from 0x5B on
    return x | ((from_a & ~past_z & ~x & 0x80808080u) >> 2);
}

// Up to four characters (all of them when `n` is 4 or more) packed little-end first, the rest
// zero. Built in a register: a short copy through memory would stall the load that follows it.
inline uint32_t load_four(const char* p, size_t n) {
    uint32_t v = 0;
    if (n >= 4) {
        std::memcpy(&v, p, 4);
        return v;
    }
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

// The letter case of four word characters folded at once by setting bit 5 of every byte. On the
// characters a word is made of (letters, digits, "_.@$?") this is one to one: a letter becomes its
// lower case, '_' and '@' become bytes that are no word character, the rest have the bit already.
// So two words fold alike exactly when they are equal but for letter case, as with lower_four.
inline uint32_t fold_four(uint32_t x) { return x | 0x20202020u; }

// The bytes kept of a packed half that holds `n` (0 to 8) characters of a word.
inline constexpr uint32_t kKeepBytes[9] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu,
                                           0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// A word (letters, digits, "_.@$?") packed with its case folded.
inline PackedWord pack_word(std::string_view text) {
    PackedWord key;
    const size_t n = text.size();
    if (n == 0 || n > 8) return key;
    key.lo = fold_four(load_four(text.data(), n)) & kKeepBytes[n];
    key.hi = n > 4 ? fold_four(load_four(text.data() + 4, n - 4)) & kKeepBytes[n - 4] : 0;
    return key;
}

// The bytes kept of the high half for a word of `n` (0 to 8) characters.
inline constexpr uint32_t kKeepHighBytes[9] = {0, 0, 0, 0, 0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};

// The same for a word of 1 to 8 characters with at least 8 readable bytes from its start (the
// text goes on after it): one fixed-size load, then only the word's own bytes are kept.
inline PackedWord pack_word_followed(const char* word, size_t size) {
    uint32_t half[2];
    std::memcpy(half, word, 8);
    PackedWord key;
    key.lo = fold_four(half[0]) & kKeepBytes[size];
    key.hi = fold_four(half[1]) & kKeepHighBytes[size];
    return key;
}

// What a word of up to 8 characters names: a keyword, an instruction (in any letter case), both
// or neither.
struct WordMeaning {
    const Keyword* keyword = nullptr;
    asmjit::InstId inst = 0;  // kIdNone
};

// Every word of every line is looked up, so keywords and the instruction names of up to 8
// characters sit in one open-addressing table keyed by their packed form: the lexer's one probe
// per word also finds a mnemonic's instruction. The lookup is inline in the lexer.
class WordTable {
public:
    WordTable();
    // `key` is the packed form of a word of 1 to 8 characters.
    WordMeaning find(PackedWord key) const {
        for (uint32_t slot = hash(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (keys_[slot] == key) return meanings_[slot];
            if (keys_[slot].empty()) return {};
        }
    }

private:
    static constexpr uint32_t kSlots = 4096;  // more than twice the words
    static constexpr uint32_t kMaxKeywords = 128;  // more than the keywords
    static uint32_t hash(PackedWord key) { return ((key.lo * 0x9E3779B1u) ^ (key.hi * 0x85EBCA77u)) >> 20; }
    void add(PackedWord key, asmjit::InstId inst, const Keyword* keyword);
    // The keys apart from what they stand for: most probes touch only this array.
    PackedWord keys_[kSlots];
    WordMeaning meanings_[kSlots];
    Keyword keywords_[kMaxKeywords];
};

extern const WordTable word_table;

// A string instruction in its operand-less spelling (movsd, rep stosb ...): the instruction and
// the element size. Only the operand-less forms; "movsd xmm0, xmm1" is the SSE instruction.
struct StringInstruction {
    asmjit::InstId id;
    uint32_t size;
};
std::optional<StringInstruction> find_string_instruction(std::string_view lower_mnemonic);

// The instruction of a mnemonic of more than 8 characters in any letter case (shorter ones are
// in word_table), by asmjit's own table. kIdNone when unknown.
asmjit::InstId find_long_instruction(std::string_view mnemonic);

}  // namespace vesk2::asm_text
