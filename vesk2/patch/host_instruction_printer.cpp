#include "vesk2/patch/host_instruction_printer.h"

#include <cstring>

namespace vesk2 {

namespace {

// The formatter's own register-operand function, kept when ours is installed.
ZydisFormatterFunc original_format_register = nullptr;

bool is_x87(ZydisRegister reg) { return ZydisRegisterGetClass(reg) == ZYDIS_REGCLASS_X87; }

// The mnemonics whose ST0 operand is printed only where another operand names the other
// register: leaving out the only stack register would turn "fcom st0" into "fcom" (st1) and
// "fld st0" into nothing an assembler takes.
bool drops_st0_beside_other_register(ZydisMnemonic m) {
    switch (m) {
        case ZYDIS_MNEMONIC_FST: case ZYDIS_MNEMONIC_FLD: case ZYDIS_MNEMONIC_FCOM: case ZYDIS_MNEMONIC_FCOMP:
        case ZYDIS_MNEMONIC_FILD: case ZYDIS_MNEMONIC_FISTP: case ZYDIS_MNEMONIC_FADDP: case ZYDIS_MNEMONIC_FMULP:
        case ZYDIS_MNEMONIC_FXCH: case ZYDIS_MNEMONIC_FISUB: case ZYDIS_MNEMONIC_FSUBRP: case ZYDIS_MNEMONIC_FSUBP:
            return true;
        default:
            return false;
    }
}

bool drops_st0_beside_memory(ZydisMnemonic m) {
    return m == ZYDIS_MNEMONIC_FADD || m == ZYDIS_MNEMONIC_FSUB || m == ZYDIS_MNEMONIC_FSUBR || m == ZYDIS_MNEMONIC_FMUL;
}

// Whether another explicit operand than `self` is a stack register other than ST0.
bool other_stack_register_shown(const ZydisFormatterContext* context, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        const ZydisDecodedOperand& op = context->operands[i];
        if (&op == context->operand || op.visibility != ZYDIS_OPERAND_VISIBILITY_EXPLICIT) continue;
        if (op.type == ZYDIS_OPERAND_TYPE_REGISTER && is_x87(op.reg.value) && op.reg.value != ZYDIS_REGISTER_ST0) return true;
    }
    return false;
}

bool omit_st0(const ZydisFormatterContext* context) {
    const ZydisDecodedOperand* self = context->operand;
    if (self->type != ZYDIS_OPERAND_TYPE_REGISTER || self->reg.value != ZYDIS_REGISTER_ST0) return false;
    const ZydisDecodedInstruction* ins = context->instruction;
    uint8_t n = ins->operand_count;
    const ZydisDecodedOperand* ops = context->operands;
    ZydisMnemonic m = ins->mnemonic;
    if (drops_st0_beside_other_register(m)) return n > 1 && other_stack_register_shown(context, n);
    if (drops_st0_beside_memory(m))
        return n > 1 && (ops[0].type == ZYDIS_OPERAND_TYPE_MEMORY || ops[1].type == ZYDIS_OPERAND_TYPE_MEMORY);
    if (m == ZYDIS_MNEMONIC_FSTP) {
        // "fstp st1" keeps st1; "fstp st0" keeps its one st0.
        if (n > 1 && ops[0].type == ZYDIS_OPERAND_TYPE_REGISTER && ops[1].type == ZYDIS_OPERAND_TYPE_REGISTER &&
            ops[0].reg.value != ops[1].reg.value)
            return other_stack_register_shown(context, n);
        return self == &ops[1] && ops[0].visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT;
    }
    return false;
}

// Whether a segment override sits on an operand the text does not show (the source of a
// string instruction, xlat's table): the text would read back with the default segment.
bool hidden_segment_override(const ZydisDecodedInstruction& instruction, const ZydisDecodedOperand* operands) {
    for (uint8_t i = 0; i < instruction.operand_count; ++i) {
        const ZydisDecodedOperand& op = operands[i];
        if (op.type != ZYDIS_OPERAND_TYPE_MEMORY || op.visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT) continue;
        ZydisRegister base = op.mem.base;
        if (base == ZYDIS_REGISTER_EDI || base == ZYDIS_REGISTER_DI) continue;  // es, always
        bool stack = base == ZYDIS_REGISTER_ESP || base == ZYDIS_REGISTER_EBP || base == ZYDIS_REGISTER_SP ||
                     base == ZYDIS_REGISTER_BP;
        if (op.mem.segment != (stack ? ZYDIS_REGISTER_SS : ZYDIS_REGISTER_DS)) return true;
    }
    return false;
}

// Opcodes that are a whole instruction by themselves, with no operand a prefix could have changed
// (inc, dec, push and pop of a register, pushad, popad, nop, xchg with eax, cwde, cdq, pushfd,
// popfd, sahf, lahf, ret, leave, int3, hlt, cmc and the flag instructions): the host's padding and
// stack work, told without decoding.
bool whole_in_one_byte(uint8_t opcode) {
    return (opcode >= 0x40 && opcode <= 0x61) || (opcode >= 0x90 && opcode <= 0x99) || (opcode >= 0x9C && opcode <= 0x9F) ||
           opcode == 0xC3 || opcode == 0xC9 || opcode == 0xCC || opcode == 0xF4 || opcode == 0xF5 ||
           (opcode >= 0xF8 && opcode <= 0xFD);
}

}  // namespace

ZyanStatus format_register_operand(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                                   ZydisFormatterContext* context) {
    if (omit_st0(context)) return ZYDIS_STATUS_SKIP_TOKEN;
    return original_format_register(formatter, buffer, context);
}

HostInstructionPrinter::HostInstructionPrinter() {
    ZydisDecoderInit(&decoder_, ZYDIS_MACHINE_MODE_LONG_COMPAT_32, ZYDIS_STACK_WIDTH_32);
    ZydisFormatterInit(&formatter_, ZYDIS_FORMATTER_STYLE_INTEL);
    ZydisFormatterSetProperty(&formatter_, ZYDIS_FORMATTER_PROP_FORCE_SIZE, ZYAN_TRUE);
    ZydisFormatterSetProperty(&formatter_, ZYDIS_FORMATTER_PROP_FORCE_SEGMENT, ZYAN_TRUE);
    const void* hook = reinterpret_cast<const void*>(&format_register_operand);
    ZydisFormatterSetHook(&formatter_, ZYDIS_FORMATTER_FUNC_FORMAT_OPERAND_REG, &hook);
    // Every formatter starts with the library's own function, so the kept one is always that.
    auto kept = reinterpret_cast<ZydisFormatterFunc>(const_cast<void*>(hook));
    if (kept != &format_register_operand) original_format_register = kept;
}

std::optional<PrintedInstruction> HostInstructionPrinter::print(const uint8_t* bytes, size_t available,
                                                                uint32_t runtime_address) const {
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (available > ZYDIS_MAX_INSTRUCTION_LENGTH) available = ZYDIS_MAX_INSTRUCTION_LENGTH;
    if (ZYAN_FAILED(ZydisDecoderDecodeFull(&decoder_, bytes, available, &instruction, operands))) return std::nullopt;
    if (hidden_segment_override(instruction, operands)) return std::nullopt;
    char text[256];
    if (ZYAN_FAILED(ZydisFormatterFormatInstruction(&formatter_, &instruction, operands, instruction.operand_count_visible,
                                                    text, sizeof text, runtime_address, nullptr)))
        return std::nullopt;
    return PrintedInstruction{instruction.length, text};
}

size_t HostInstructionPrinter::one_byte_run(const uint8_t* bytes, size_t available) {
    if (available == 0 || !whole_in_one_byte(bytes[0])) return 0;
    // Sixteen bytes at a time: padding runs for thousands of bytes.
    const uint32_t repeated = bytes[0] * 0x01010101u;
    size_t n = 1;
    for (uint32_t words[4]; n + sizeof words <= available; n += sizeof words) {
        std::memcpy(words, bytes + n, sizeof words);
        if (((words[0] ^ repeated) | (words[1] ^ repeated) | (words[2] ^ repeated) | (words[3] ^ repeated)) != 0) break;
    }
    while (n < available && bytes[n] == bytes[0]) ++n;
    return n;
}

std::optional<uint32_t> HostInstructionPrinter::length(const uint8_t* bytes, size_t available) const {
    ZydisDecoderContext context;
    ZydisDecodedInstruction instruction;
    if (available > ZYDIS_MAX_INSTRUCTION_LENGTH) available = ZYDIS_MAX_INSTRUCTION_LENGTH;
    if (ZYAN_FAILED(ZydisDecoderDecodeInstruction(&decoder_, &context, bytes, available, &instruction))) return std::nullopt;
    // Only a segment prefix can put a segment other than the default on a hidden operand; the
    // operands, the dearer half of decoding, are looked at only then.
    if (instruction.attributes & ZYDIS_ATTRIB_HAS_SEGMENT) {
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        if (ZYAN_FAILED(ZydisDecoderDecodeOperands(&decoder_, &context, &instruction, operands, ZYDIS_MAX_OPERAND_COUNT)))
            return std::nullopt;
        if (hidden_segment_override(instruction, operands)) return std::nullopt;
    }
    return instruction.length;
}

}  // namespace vesk2
