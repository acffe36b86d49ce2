#include "vesk2/patch/asm_text_names.h"

namespace vesk2::asm_text {

namespace x86 = asmjit::x86;
using asmjit::InstId;
using asmjit::InstOptions;

namespace {

struct NamedReg {
    std::string_view name;
    x86::Reg reg;
};

const NamedReg kRegisters[] = {
    {"eax", x86::eax}, {"ecx", x86::ecx}, {"edx", x86::edx}, {"ebx", x86::ebx},
    {"esp", x86::esp}, {"ebp", x86::ebp}, {"esi", x86::esi}, {"edi", x86::edi},
    {"ax", x86::ax},   {"cx", x86::cx},   {"dx", x86::dx},   {"bx", x86::bx},
    {"sp", x86::sp},   {"bp", x86::bp},   {"si", x86::si},   {"di", x86::di},
    {"al", x86::al},   {"cl", x86::cl},   {"dl", x86::dl},   {"bl", x86::bl},
    {"ah", x86::ah},   {"ch", x86::ch},   {"dh", x86::dh},   {"bh", x86::bh},
    {"es", x86::es},   {"cs", x86::cs},   {"ss", x86::ss},   {"ds", x86::ds},
    {"fs", x86::fs},   {"gs", x86::gs},
    {"st", x86::st0},
};

}  // namespace

std::optional<x86::Reg> find_register(std::string_view name) {
    for (const auto& r : kRegisters)
        if (r.name == name) return r.reg;
    // Numbered families: st0-st7, mm0-mm7, xmm0-xmm7 (32-bit code has eight of each).
    auto numbered = [&](std::string_view prefix) -> int {
        if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return -1;
        char d = name.back();
        return d >= '0' && d <= '7' ? d - '0' : -1;
    };
    if (int n = numbered("st"); n >= 0) return x86::st(uint32_t(n));
    if (int n = numbered("xmm"); n >= 0) return x86::xmm(uint32_t(n));
    if (int n = numbered("mm"); n >= 0) return x86::mm(uint32_t(n));
    return std::nullopt;
}

std::optional<uint32_t> find_size_word(std::string_view name) {
    struct Size {
        std::string_view name;
        uint32_t bytes;
    };
    static const Size kSizes[] = {{"byte", 1},   {"word", 2},    {"dword", 4},    {"fword", 6},
                                  {"qword", 8},  {"tword", 10},  {"tbyte", 10},   {"oword", 16},
                                  {"xmmword", 16}, {"ymmword", 32}};
    for (const auto& s : kSizes)
        if (s.name == name) return s.bytes;
    return std::nullopt;
}

std::optional<InstOptions> find_prefix(std::string_view name) {
    if (name == "lock") return InstOptions::kX86_Lock;
    if (name == "rep" || name == "repe" || name == "repz") return InstOptions::kX86_Rep;
    if (name == "repne" || name == "repnz") return InstOptions::kX86_Repne;
    return std::nullopt;
}

std::optional<StringInstruction> find_string_instruction(std::string_view mnemonic) {
    struct Family {
        std::string_view stem;
        InstId id;
    };
    static const Family kFamilies[] = {{"movs", x86::Inst::kIdMovs}, {"stos", x86::Inst::kIdStos},
                                       {"lods", x86::Inst::kIdLods}, {"scas", x86::Inst::kIdScas},
                                       {"cmps", x86::Inst::kIdCmps}};
    if (mnemonic.size() != 5) return std::nullopt;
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

InstId find_instruction(std::string_view mnemonic) {
    // Spellings that disassemblers print and asmjit's table knows by another name.
    struct Alias {
        std::string_view name;
        InstId id;
    };
    static const Alias kAliases[] = {
        {"wait", x86::Inst::kIdFwait},
        {"loopz", x86::Inst::kIdLoope},
        {"loopnz", x86::Inst::kIdLoopne},
    };
    for (const auto& a : kAliases)
        if (a.name == mnemonic) return a.id;
    return asmjit::InstAPI::stringToInstId(asmjit::Arch::kX86, mnemonic.data(), mnemonic.size());
}

}  // namespace vesk2::asm_text
