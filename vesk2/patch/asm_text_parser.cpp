#include "vesk2/patch/asm_text_parser.h"

#include "vesk2/patch/asm_text_lexer.h"
#include "vesk2/patch/asm_text_names.h"

namespace vesk2::asm_text {

namespace x86 = asmjit::x86;
using asmjit::Error;
using asmjit::Label;
using asmjit::Operand;
using Kind = Keyword::Kind;

namespace {

constexpr Error kSyntaxError = asmjit::kErrorInvalidArgument;

// The fourth to sixth operands of a command of up to three.
const asmjit::Operand_ kNoOperands[3] = {};

bool is_st(const asmjit::Operand_& op) { return op.isReg() && op.as<x86::Reg>().isSt(); }
bool is_st0(const asmjit::Operand_& op) { return is_st(op) && op.as<x86::Reg>().id() == 0; }

// x87 instructions that asmjit knows with two stack registers; the others take one register and
// leave ST0 implicit, as "faddp st1, st0" or "fcomi st0, st2" print it.
bool has_two_register_x87_form(asmjit::InstId id) {
    switch (id) {
        case x86::Inst::kIdFadd:
        case x86::Inst::kIdFsub:
        case x86::Inst::kIdFsubr:
        case x86::Inst::kIdFmul:
        case x86::Inst::kIdFdiv:
        case x86::Inst::kIdFdivr:
            return true;
        default:
            return false;
    }
}

// Where ST0 stands when an x87 instruction with one register operand is written with both: on
// the right for the popping arithmetic forms and the stores ("faddp st1, st0", "fst st1, st0"),
// on the left for the rest ("fld st0, st1", "fcomi st0, st2", "fxch st0, st1", "fcmovb st0, st1").
// The other order names an operation that does not exist, and reading it as its mirror would
// store or subtract the wrong way round.
bool st0_on_the_right(asmjit::InstId id) {
    switch (id) {
        case x86::Inst::kIdFaddp:
        case x86::Inst::kIdFmulp:
        case x86::Inst::kIdFsubp:
        case x86::Inst::kIdFsubrp:
        case x86::Inst::kIdFdivp:
        case x86::Inst::kIdFdivrp:
        case x86::Inst::kIdFst:
        case x86::Inst::kIdFstp:
            return true;
        default:
            return false;
    }
}

// Jumps, loops and calls take a 32-bit target; a wider one would wrap to a different address.
bool is_branch(asmjit::InstId id) {
    return id == x86::Inst::kIdCall || (id >= x86::Inst::kIdJa && id <= x86::Inst::kIdJz) ||
           (id >= x86::Inst::kIdLoop && id <= x86::Inst::kIdLoopne) || id == x86::Inst::kIdXbegin;
}

bool fits_32_bits(const asmjit::Operand_& op) {
    if (!op.isImm()) return true;
    int64_t value = op.as<asmjit::Imm>().value();
    return value >= INT32_MIN && value <= int64_t(UINT32_MAX);
}

// ah has al's register number, and the assembler takes the short absolute-address form of mov
// (al only) for it: "mov ah, [0x880000]" would come out as a load into al. Such a mov gets the
// ModR/M form instead.
asmjit::InstOptions mov_high_byte_form(asmjit::InstId id, const asmjit::Operand_& dst, const asmjit::Operand_& src) {
    auto high_byte = [](const asmjit::Operand_& op) { return op.isReg() && op.as<x86::Reg>().isGpbHi(); };
    if (id != x86::Inst::kIdMov) return asmjit::InstOptions::kNone;
    if (high_byte(dst) && src.isMem()) return asmjit::InstOptions::kX86_ModRM;
    if (dst.isMem() && high_byte(src)) return asmjit::InstOptions::kX86_ModMR;
    return asmjit::InstOptions::kNone;
}

Error scale_shift(uint64_t scale, uint32_t& shift) {
    switch (scale) {
        case 1: shift = 0; return asmjit::kErrorOk;
        case 2: shift = 1; return asmjit::kErrorOk;
        case 4: shift = 2; return asmjit::kErrorOk;
        case 8: shift = 3; return asmjit::kErrorOk;
        default: return asmjit::kErrorInvalidAddressScale;
    }
}

// The signature bits of a memory operand's size and segment override. The override is kept only
// where it is not the operand's default segment (ss with an esp or ebp base, ds otherwise), so
// printed operands re-assemble to the same bytes.
asmjit::OperandSignature size_and_segment(uint32_t size, const x86::Reg* segment, const x86::Gp* base) {
    auto bits = asmjit::OperandSignature::fromSize(size);
    if (segment == nullptr) return bits;
    bool stack_base = base != nullptr && (base->id() == x86::Gp::kIdSp || base->id() == x86::Gp::kIdBp);
    uint32_t default_segment = stack_base ? x86::SReg::kIdSs : x86::SReg::kIdDs;
    if (segment->id() == default_segment) return bits;
    return bits | asmjit::OperandSignature::fromValue<x86::Mem::kSignatureMemSegmentMask>(segment->id());
}

// A signed number as an immediate or a data value holds it: in 64 bits, a number above 2^63 - 1
// by its bits (0xFFFFFFFFFFFFFFFF and -1 are the same value there). Nothing below -2^63, which
// 64 bits cannot hold.
std::optional<int64_t> immediate_value(bool negative, uint64_t magnitude) {
    if (!negative) return static_cast<int64_t>(magnitude);
    if (magnitude > uint64_t(1) << 63) return std::nullopt;
    return static_cast<int64_t>(0 - magnitude);  // negated as unsigned: 2^63 has no int64 to negate
}

// A term of an address, added to the sum so far: false when the term or the sum leaves the int64
// range, so a sum can never wrap round into an address that fits (2^64 + 0x10 is not 0x10).
bool add_displacement(int64_t& sum, bool negative, uint64_t magnitude) {
    if (magnitude > (negative ? uint64_t(1) << 63 : uint64_t(INT64_MAX))) return false;
    const int64_t term = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return !__builtin_add_overflow(sum, term, &sum);
}

}  // namespace

// Parses one command line into operands and emits it.
struct LineParser {
    AsmTextParser& owner;
    x86::Assembler& a;
    Lexer lex;
    bool short_form = false;
    bool long_form = false;

    asmjit::CodeHolder& code() { return *a.code(); }

    Error label_for(std::string_view name, Label& out) {
        bool local = name.size() > 1 && name[0] == '.' && owner.last_global_label_ != asmjit::Globals::kInvalidId;
        uint32_t parent = local ? owner.last_global_label_ : asmjit::Globals::kInvalidId;
        uint32_t id = code().labelIdByName(name.data(), name.size(), parent);
        if (id != asmjit::Globals::kInvalidId) {
            out = Label(id);
            return asmjit::kErrorOk;
        }
        asmjit::LabelEntry* entry = nullptr;
        Error err = code().newNamedLabelEntry(&entry, name.data(), name.size(),
                                              local ? asmjit::LabelType::kLocal : asmjit::LabelType::kGlobal, parent);
        if (err) return err;
        out = Label(entry->id());
        return asmjit::kErrorOk;
    }

    Error define_label(std::string_view name) {
        Label label;
        if (Error err = label_for(name, label)) return err;
        if (code().isLabelBound(label)) return asmjit::kErrorLabelAlreadyDefined;
        if (Error err = a.bind(label)) return err;
        if (name[0] != '.') owner.last_global_label_ = label.id();
        return asmjit::kErrorOk;
    }

    // A signed number: optional "-" or "+", then a number token.
    Error signed_number(int64_t& out) {
        bool negative = false;
        if (lex.peek().is('-') || lex.peek().is('+')) negative = lex.next().is('-');
        const Token& t = lex.next();
        if (t.kind != TokenKind::kNumber) return kSyntaxError;
        auto value = number_value(t.text);
        if (!value) return asmjit::kErrorInvalidImmediate;
        auto signed_value = immediate_value(negative, *value);
        if (!signed_value) return asmjit::kErrorInvalidImmediate;
        out = *signed_value;
        return asmjit::kErrorOk;
    }

    // "fs:" ahead: the segment register, consumed.
    const x86::Reg* take_segment() {
        const x86::Reg* reg = lex.peek().reg();
        if (reg == nullptr || !reg->isSReg() || !lex.peek(1).is(':')) return nullptr;
        lex.next();
        lex.next();
        return reg;
    }

    // [base + index*scale + disp], a label allowed in place of the base, of `size` bytes (0: none
    // given). The operand is built whole and stored once: setting its size or segment after
    // building it, then copying it, made the copy's wide load wait for the narrow stores.
    Error memory(asmjit::Operand_& out, const x86::Reg* segment, uint32_t size) {
        lex.next();  // '['
        if (const x86::Reg* inner = take_segment()) segment = inner;
        const x86::Gp* base = nullptr;
        const x86::Gp* index = nullptr;
        uint32_t shift = 0;
        int64_t disp = 0;
        std::optional<Label> label;
        bool first = true;
        while (!lex.peek().is(']')) {
            bool negative = false;
            if (!first || lex.peek().is('-') || lex.peek().is('+')) {
                const Token& sign = lex.next();
                if (!sign.is('+') && !sign.is('-')) return kSyntaxError;
                negative = sign.is('-');
                // A second sign before a number: "[eax+-4]", "[eax--4]".
                if ((lex.peek().is('-') || lex.peek().is('+')) && lex.peek(1).kind == TokenKind::kNumber)
                    negative = negative != lex.next().is('-');
            }
            first = false;
            const Token& t = lex.next();
            if (t.kind == TokenKind::kNumber) {
                auto value = number_value(t.text);
                if (!value) return asmjit::kErrorInvalidDisplacement;
                if (lex.peek().is('*')) {  // scale*index
                    lex.next();
                    const x86::Reg* reg = lex.next().reg();
                    if (reg == nullptr || !reg->isGp() || negative || index) return asmjit::kErrorInvalidAddressIndex;
                    index = &reg->as<x86::Gp>();
                    if (Error err = scale_shift(*value, shift)) return err;
                    continue;
                }
                if (!add_displacement(disp, negative, *value)) return asmjit::kErrorInvalidDisplacement;
                continue;
            }
            if (t.kind != TokenKind::kWord) return kSyntaxError;
            const x86::Reg* reg = t.reg();
            if (reg == nullptr) {
                if (t.keyword != nullptr || negative || label) return asmjit::kErrorInvalidAddress;
                Label l;
                if (Error err = label_for(t.text, l)) return err;
                label = l;
                continue;
            }
            if (!reg->isGp() || negative) return asmjit::kErrorInvalidAddress;
            if (lex.peek().is('*')) {
                lex.next();
                const Token& s = lex.next();
                auto value = s.kind == TokenKind::kNumber ? number_value(s.text) : std::nullopt;
                if (!value || index) return asmjit::kErrorInvalidAddressScale;
                index = &reg->as<x86::Gp>();
                if (Error err = scale_shift(*value, shift)) return err;
            } else if (!base) {
                base = &reg->as<x86::Gp>();
            } else if (!index) {
                index = &reg->as<x86::Gp>();
            } else {
                return asmjit::kErrorInvalidAddress;
            }
        }
        lex.next();  // ']'
        if (first) return asmjit::kErrorInvalidAddress;  // "[]" names no address
        if (disp < INT32_MIN || disp > int64_t(UINT32_MAX)) return asmjit::kErrorInvalidDisplacement;
        int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(disp));
        uint64_t absolute = static_cast<uint32_t>(offset);
        if (label && base && index) return asmjit::kErrorInvalidAddress;
        const asmjit::OperandSignature bits = size_and_segment(size, segment, base);
        if (label) {
            const x86::Gp* label_index = index ? index : base;  // the label is the base
            if (label_index)
                out = x86::Mem(*label, *label_index, index ? shift : 0, offset, 0, bits);
            else
                out = x86::Mem(*label, offset, 0, bits);
        } else if (base && index) {
            out = x86::Mem(*base, *index, shift, offset, 0, bits);
        } else if (base) {
            out = x86::Mem(*base, offset, 0, bits);
        } else if (index) {
            out = x86::Mem(absolute, *index, shift, 0, bits);
        } else {
            out = x86::Mem(absolute, 0, bits);
        }
        return asmjit::kErrorOk;
    }

    Error operand(asmjit::Operand_& out) {
        const x86::Reg* segment = nullptr;
        uint32_t size = 0;
        for (;;) {
            if (const x86::Reg* seg = take_segment()) {
                segment = seg;
                continue;
            }
            const Token& t = lex.peek();
            if (t.is(Kind::kSize)) {
                size = t.keyword->size;
                lex.next();
                if (lex.peek().is(Kind::kPtr)) lex.next();
            } else if (t.is(Kind::kShort)) {
                short_form = true;
                lex.next();
            } else if (t.is(Kind::kNear)) {
                long_form = true;
                lex.next();
            } else {
                break;
            }
        }
        const Token& t = lex.peek();
        if (t.is('[')) return memory(out, segment, size);
        if (segment || size) return asmjit::kErrorInvalidAddress;
        if (t.kind == TokenKind::kWord) {
            lex.next();
            if (const x86::Reg* reg = t.reg()) {
                out = *reg;
                return asmjit::kErrorOk;
            }
            if (t.keyword != nullptr) return kSyntaxError;
            // Any other name is a label; one never bound shows up as an unresolved link.
            Label label;
            if (Error err = label_for(t.text, label)) return err;
            out = label;
            return asmjit::kErrorOk;
        }
        int64_t value = 0;
        if (Error err = signed_number(value)) return err;
        out = asmjit::Imm(value);
        return asmjit::kErrorOk;
    }

    Error data(uint32_t width) {
        do {
            const Token& t = lex.peek();
            if (t.kind == TokenKind::kWord && t.keyword == nullptr && width == 4) {
                lex.next();
                Label label;
                if (Error err = label_for(t.text, label)) return err;
                if (Error err = a.embedLabel(label, 4)) return err;
            } else {
                int64_t value = 0;
                if (Error err = signed_number(value)) return err;
                if (width < 8) {
                    int64_t low = -(int64_t(1) << (8 * width - 1));
                    int64_t high = (int64_t(1) << (8 * width)) - 1;
                    if (value < low || value > high) return asmjit::kErrorInvalidImmediate;
                }
                uint64_t bits = static_cast<uint64_t>(value);
                if (Error err = a.embed(&bits, width)) return err;
            }
        } while (lex.peek().is(',') && (lex.next(), true));
        return lex.at_end() ? asmjit::kErrorOk : kSyntaxError;
    }

    Error directive(std::string_view name) {
        LowerWord word(name);
        std::string_view w = word.view();
        if (w == ".db") return data(1);
        if (w == ".dw") return data(2);
        if (w == ".dd") return data(4);
        if (w == ".dq") return data(8);
        if (w == ".align") {
            int64_t value = 0;
            if (Error err = signed_number(value)) return err;
            if (!lex.at_end()) return kSyntaxError;
            if (value <= 0 || value > 64) return asmjit::kErrorInvalidArgument;
            return a.align(asmjit::AlignMode::kCode, static_cast<uint32_t>(value));
        }
        return asmjit::kErrorInvalidDirective;
    }

    Error string_instruction(const StringInstruction& s) {
        x86::Mem dst = x86::ptr(x86::edi), src = x86::ptr(x86::esi);
        dst.setSize(s.size);
        src.setSize(s.size);
        x86::Gp acc = s.size == 1 ? x86::Gp(x86::al) : s.size == 2 ? x86::Gp(x86::ax) : x86::Gp(x86::eax);
        switch (s.id) {
            case x86::Inst::kIdMovs: return a.emit(s.id, dst, src);
            case x86::Inst::kIdCmps: return a.emit(s.id, src, dst);
            case x86::Inst::kIdStos: return a.emit(s.id, dst, acc);
            case x86::Inst::kIdLods: return a.emit(s.id, acc, src);
            default: return a.emit(s.id, acc, dst);
        }
    }

    Error instruction(const Token* first) {
        asmjit::InstOptions options = asmjit::InstOptions::kNone;
        // Prefixes and "short" before the mnemonic.
        while (first->is(Kind::kPrefix) || first->is(Kind::kShort)) {
            if (first->is(Kind::kShort)) short_form = true;
            else options |= first->keyword->prefix;
            first = &lex.next();
            if (first->kind != TokenKind::kWord) return first->kind == TokenKind::kEnd ? asmjit::kErrorInvalidInstruction : kSyntaxError;
        }
        if (first->keyword != nullptr) return asmjit::kErrorInvalidInstruction;
        std::string_view mnemonic = first->text;

        // The first three none before any is parsed; the other three only when a command has more
        // than three operands (otherwise the assembler gets none from kNoOperands). Clearing all
        // six for every command took a string instruction that costs more to start than the
        // clearing itself.
        asmjit::Operand_ ops[asmjit::Globals::kMaxOpCount];
        ops[0].reset();
        ops[1].reset();
        ops[2].reset();
        size_t count = 0;
        if (!lex.at_end()) {
            for (;;) {
                if (count == asmjit::Globals::kMaxOpCount) return kSyntaxError;
                if (Error err = operand(ops[count++])) return err;
                if (lex.at_end()) break;
                if (!lex.next().is(',')) return kSyntaxError;
            }
        }
        if (short_form) options |= asmjit::InstOptions::kShortForm;
        if (long_form) options |= asmjit::InstOptions::kLongForm;
        if (count == 0) {
            if (auto s = find_string_instruction(LowerWord(mnemonic).view())) {
                a.addInstOptions(options);
                return string_instruction(*s);
            }
        }
        asmjit::InstId id = mnemonic.size() <= 8 ? first->inst : find_long_instruction(mnemonic);
        if (id == x86::Inst::kIdNone) return asmjit::kErrorInvalidInstruction;
        if (count == 2 && is_st(ops[0]) && is_st(ops[1]) && !has_two_register_x87_form(id)) {
            // ffree has no ST0 operand: with two registers it would not say which one it frees.
            if (id == x86::Inst::kIdFfree) return asmjit::kErrorInvalidInstruction;
            bool right = st0_on_the_right(id);
            if (!is_st0(ops[right ? 1 : 0])) return asmjit::kErrorInvalidInstruction;
            if (!right) ops[0] = ops[1];
            ops[1].reset();
            count = 1;
        }
        if (is_branch(id) && !fits_32_bits(ops[0])) return asmjit::kErrorInvalidImmediate;
        options |= mov_high_byte_form(id, ops[0], ops[1]);
        a.addInstOptions(options);
        // All six operands are defined (unused ones are none), which is what the assembler's
        // own entry wants; it saves the copy emitOpArray makes for every command.
        const asmjit::Operand_* rest = kNoOperands;
        if (count > 3) {
            for (size_t i = count; i < asmjit::Globals::kMaxOpCount; ++i) ops[i].reset();
            rest = ops + 3;
        }
        return a._emit(id, ops[0], ops[1], ops[2], rest);
    }

    Error run() {
        const Token* first = &lex.next();
        if (first->kind == TokenKind::kEnd) return asmjit::kErrorOk;
        if (first->kind != TokenKind::kWord) return kSyntaxError;
        if (lex.peek().is(':') && first->keyword == nullptr) {
            lex.next();
            if (Error err = define_label(first->text)) return err;
            first = &lex.next();
            if (first->kind == TokenKind::kEnd) return asmjit::kErrorOk;
            if (first->kind != TokenKind::kWord) return kSyntaxError;
        }
        if (first->text[0] == '.') return directive(first->text);
        return instruction(first);
    }
};

AsmTextParser::AsmTextParser(x86::Assembler& assembler)
    : a_(assembler), last_global_label_(asmjit::Globals::kInvalidId) {
    a_.addDiagnosticOptions(asmjit::DiagnosticOptions::kValidateAssembler);
}

// The lexer and every helper of a command inlined here: the calls between them, with their returns
// and arguments, cost more than many of the helpers do.
[[gnu::flatten]] Error AsmTextParser::parse(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* cur = begin;
    line_tokens_.start(text);
    while (cur != end) {
        const char* const line = cur;
        LineParser parser{*this, a_, Lexer(line_tokens_.scan(cur))};
        if (Error err = parser.run()) {
            // The lexer skips blanks on its own; the first non-blank is needed only for the error.
            const char* first = line;
            while (first != end && (*first == ' ' || *first == '\t')) ++first;
            error_offset_ = static_cast<size_t>(first - begin);
            return err;
        }
    }
    return asmjit::kErrorOk;
}

}  // namespace vesk2::asm_text
