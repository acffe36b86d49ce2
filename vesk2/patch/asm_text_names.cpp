/*
 * Builds the name lookups the lexer and parser use. Keywords and asmjit's instruction names of up
 * to 8 characters share word_table, which is filled once when it is constructed. Names of 9 to 16
 * characters go into a second hash table, and anything longer falls back to asmjit's own search.
 * find_string_instruction is separate: it recognizes the operand-less string forms by stem and
 * size letter.
 */
#include "vesk2/patch/asm_text_names.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vesk2::asm_text {

namespace x86 = asmjit::x86;
using asmjit::InstId;
using asmjit::InstOptions;

namespace {

using Entry = std::pair<std::string, Keyword>;

// Each kind fills only its own field. A size keeps its byte count, and kinds that are neither
// register nor size carry a default register.
Keyword reg(const x86::Reg& r) { return {Keyword::Kind::kRegister, r}; }
Keyword size(uint32_t bytes) { return {Keyword::Kind::kSize, x86::Reg(), bytes}; }
Keyword word(Keyword::Kind kind) { return {kind, x86::Reg()}; }
Keyword prefix(InstOptions options) { return {Keyword::Kind::kPrefix, x86::Reg(), 0, options}; }

// This gives 58 fixed words plus 24 numbered registers (82 in all), which fits kMaxKeywords. "st"
// and "st0" both name the same x87 register.
std::vector<Entry> build_keywords() {
    std::vector<Entry> k = {
        {"eax", reg(x86::eax)}, {"ecx", reg(x86::ecx)}, {"edx", reg(x86::edx)}, {"ebx", reg(x86::ebx)},
        {"esp", reg(x86::esp)}, {"ebp", reg(x86::ebp)}, {"esi", reg(x86::esi)}, {"edi", reg(x86::edi)},
        {"ax", reg(x86::ax)},   {"cx", reg(x86::cx)},   {"dx", reg(x86::dx)},   {"bx", reg(x86::bx)},
        {"sp", reg(x86::sp)},   {"bp", reg(x86::bp)},   {"si", reg(x86::si)},   {"di", reg(x86::di)},
        {"al", reg(x86::al)},   {"cl", reg(x86::cl)},   {"dl", reg(x86::dl)},   {"bl", reg(x86::bl)},
        {"ah", reg(x86::ah)},   {"ch", reg(x86::ch)},   {"dh", reg(x86::dh)},   {"bh", reg(x86::bh)},
        {"es", reg(x86::es)},   {"cs", reg(x86::cs)},   {"ss", reg(x86::ss)},   {"ds", reg(x86::ds)},
        {"fs", reg(x86::fs)},   {"gs", reg(x86::gs)},   {"st", reg(x86::st0)},
        {"byte", size(1)},      {"word", size(2)},      {"dword", size(4)},     {"fword", size(6)},
        {"qword", size(8)},     {"tword", size(10)},    {"tbyte", size(10)},    {"oword", size(16)},
        {"xmmword", size(16)},  {"ymmword", size(32)},
        {"ptr", word(Keyword::Kind::kPtr)}, {"short", word(Keyword::Kind::kShort)}, {"near", word(Keyword::Kind::kNear)},
        {"lock", prefix(InstOptions::kX86_Lock)}, {"rep", prefix(InstOptions::kX86_Rep)},
        {"repe", prefix(InstOptions::kX86_Rep)},  {"repz", prefix(InstOptions::kX86_Rep)},
        {"repne", prefix(InstOptions::kX86_Repne)}, {"repnz", prefix(InstOptions::kX86_Repne)},
    };
    // 32-bit code has eight of each numbered family.
    for (uint32_t i = 0; i < 8; ++i) {
        // For i = 3 this adds "st3", "mm3" and "xmm3".
        k.push_back({"st" + std::to_string(i), reg(x86::st(i))});
        k.push_back({"mm" + std::to_string(i), reg(x86::mm(i))});
        k.push_back({"xmm" + std::to_string(i), reg(x86::xmm(i))});
    }
    return k;
}

// Spellings that disassemblers print and asmjit's table knows by another name.
constexpr std::pair<std::string_view, InstId> kAliases[] = {
    {"wait", x86::Inst::kIdFwait}, {"loopz", x86::Inst::kIdLoope}, {"loopnz", x86::Inst::kIdLoopne}};

// Every instruction name asmjit has, in lower case, with the aliases.
template <typename Visit>
void for_each_instruction_name(Visit visit) {
    // The buffer is reused across ids and cleared before each one, so each visit sees only that
    // id's name.
    asmjit::String name;
    // Ids start at 1, which skips kIdNone. An id with no printable name is skipped.
    for (InstId id = 1; id < x86::Inst::_kIdCount; ++id) {
        name.clear();
        if (asmjit::InstAPI::instIdToString(asmjit::Arch::kX86, id, name) != asmjit::kErrorOk) continue;
        visit(std::string_view(name.data(), name.size()), id);
    }
    // Aliases come after the real names. In WordTable::add an alias only fills a word that has no
    // instruction yet.
    for (auto [alias, id] : kAliases) visit(alias, id);
}

}  // namespace

// Keywords are copied into keywords_ so the table's pointers stay valid after the temporary vector
// is gone.
WordTable::WordTable() {
    size_t count = 0;
    for (auto& [name, keyword] : build_keywords()) {
        if (count == kMaxKeywords) break;
        keywords_[count] = keyword;
        add(pack_word(name), x86::Inst::kIdNone, &keywords_[count++]);
    }
    for_each_instruction_name([this](std::string_view name, InstId id) {
        // Longer names are left to find_long_instruction. pack_word would return an empty key for
        // them anyway.
        if (name.size() <= 8) add(pack_word(name), id, nullptr);
    });
}

// Probing is linear and wraps with the power-of-two mask. A word of 1 to 8 characters always has a
// nonzero lo, because folding sets bit 5 of its first byte, so a real key is never taken for an
// empty slot.
void WordTable::add(PackedWord key, InstId inst, const Keyword* keyword) {
    uint32_t slot = hash(key);
    while (!keys_[slot].empty() && !(keys_[slot] == key)) slot = (slot + 1) & (kSlots - 1);
    keys_[slot] = key;
    WordMeaning& meaning = meanings_[slot];
    // The first instruction for a word is kept, while a later keyword replaces an earlier one. A
    // word can therefore carry both meanings.
    if (inst != x86::Inst::kIdNone && meaning.inst == x86::Inst::kIdNone) meaning.inst = inst;
    if (keyword != nullptr) meaning.keyword = keyword;
}

const WordTable word_table;


// The mnemonic must already be lower case. For example, "stosw" matches the stem "stos" with
// suffix 'w', giving kIdStos with size 2.
std::optional<StringInstruction> find_string_instruction(std::string_view mnemonic) {
    if (mnemonic.size() != 5) return std::nullopt;
    struct Family {
        std::string_view stem;
        InstId id;
    };
    static const Family kFamilies[] = {{"movs", x86::Inst::kIdMovs}, {"stos", x86::Inst::kIdStos},
                                       {"lods", x86::Inst::kIdLods}, {"scas", x86::Inst::kIdScas},
                                       {"cmps", x86::Inst::kIdCmps}};
    uint32_t size = 0;
    switch (mnemonic.back()) {
        case 'b': size = 1; break;
        case 'w': size = 2; break;
        case 'd': size = 4; break;
        default: return std::nullopt;
    }
    for (const auto& f : kFamilies)
        if (mnemonic.substr(0, 4) == f.stem) return StringInstruction{f.id, size};
    return std::nullopt;
}

namespace {

// asmjit's instruction names of more than 8 characters, looked up by hash instead of asmjit's own
// name search. Names of up to 16 characters; longer ones go to asmjit.
class LongMnemonicTable {
public:
    // Only names of 9 to 16 characters are kept here.
    LongMnemonicTable() {
        for_each_instruction_name([this](std::string_view name, InstId id) {
            Key key;
            if (name.size() > 8 && make_key(name, key)) insert(key, id);
        });
    }
    // kIdNone when the name is not in the table; `known` false when it cannot be (too long).
    InstId find(std::string_view text, bool& known) const {
        // known is false for an empty name or one longer than 16 characters.
        Key key;
        known = make_key(text, key);
        if (!known) return x86::Inst::kIdNone;
        // The search stops at the first slot whose id is 0. No stored name has id 0, because the
        // ids visited start at 1.
        for (uint32_t slot = hash(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (slots_[slot].id == 0) return x86::Inst::kIdNone;
            if (slots_[slot].key == key) return slots_[slot].id;
        }
    }

private:
    struct Key {
        uint32_t w[4] = {};
        bool operator==(const Key&) const = default;
    };
    // Lower-cased on the way in, so any letter case finds the name.
    static bool make_key(std::string_view text, Key& key) {
        // Word k holds characters 4k to 4k+3, zero-padded. A 12-character name fills w[0] to w[2]
        // and leaves w[3] at 0.
        const size_t n = text.size();
        if (n == 0 || n > 16) return false;
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = 4 * k;
            key.w[k] = at < n ? lower_four(load_four(text.data() + at, n - at)) : 0;
        }
        return true;
    }
    void insert(const Key& key, InstId id) {
        uint32_t slot = hash(key);
        while (slots_[slot].id != 0) slot = (slot + 1) & (kSlots - 1);
        slots_[slot] = {key, id};
    }
    static uint32_t hash(const Key& k) {
        // The four words are mixed with separate multipliers, the high bits are folded down, and
        // the result is masked to 2048 slots.
        uint32_t h = k.w[0] * 0x9E3779B1u ^ k.w[1] * 0x85EBCA77u ^ k.w[2] * 0xC2B2AE3Du ^ k.w[3] * 0x27D4EB2Fu;
        return (h ^ (h >> 15)) & (kSlots - 1);
    }
    static constexpr uint32_t kSlots = 2048;  // more than twice asmjit's long names
    struct Slot {
        Key key;
        InstId id = 0;
    };
    Slot slots_[kSlots];
};

const LongMnemonicTable long_mnemonic_table;

}  // namespace

InstId find_long_instruction(std::string_view mnemonic) {
    bool known = false;
    InstId id = long_mnemonic_table.find(mnemonic, known);
    // When known is true the table's answer is final, even if it is kIdNone.
    if (known) return id;
    // Longer names than the table keeps: asmjit's own search, in lower case.
    std::string lower(mnemonic);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // asmjit receives a lower-cased copy, so any letter case finds the name.
    return asmjit::InstAPI::stringToInstId(asmjit::Arch::kX86, lower.data(), lower.size());
}

}  // namespace vesk2::asm_text
