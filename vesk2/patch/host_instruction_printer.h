#pragma once
// Host instructions as assembly text that the assembly text front end reads back: Intel style,
// memory sizes and segments always printed, branch targets as absolute addresses.
#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk2 {

struct PrintedInstruction {
    uint32_t length = 0;
    std::string text;
};

class HostInstructionPrinter {
public:
    // 32-bit decoder (long compatibility mode, 32-bit stack) and the Intel formatter with
    // format_register_operand in place of its register-operand function.
    HostInstructionPrinter();
    // One whole instruction from `bytes` (at most `available` of them are read), printed with
    // `runtime_address` as its own address. Nothing when it does not decode, or when its text
    // could not carry a segment override it has.
    std::optional<PrintedInstruction> print(const uint8_t* bytes, size_t available, uint32_t runtime_address) const;
    // The length of the instruction `print` would print from `bytes`, without making its text:
    // nothing where `print` gives nothing for want of a decoding or of a segment its text can carry.
    std::optional<uint32_t> length(const uint8_t* bytes, size_t available) const;
    // How many of the first `available` bytes repeat an opcode that is a whole instruction by itself
    // (int3 padding, a run of nop): as many instructions of one byte each; 0 for any other opcode.
    static size_t one_byte_run(const uint8_t* bytes, size_t available);

private:
    ZydisDecoder decoder_;
    ZydisFormatter formatter_;
};

// Leaves out an ST0 operand where the one-operand form the assembler reads back means the same
// instruction, and hands every other register operand to the formatter's own function.
ZyanStatus format_register_operand(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                                   ZydisFormatterContext* context);

}  // namespace vesk2
