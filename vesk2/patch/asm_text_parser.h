#pragma once
// Intel-syntax assembly text, emitted through asmjit's assembler: one command per line, labels,
// data directives, prefixes, size words and segment overrides as disassemblers print them.
// Errors are asmjit's own codes, so their text is asmjit's.
#include <asmjit/x86.h>

#include <cstddef>
#include <string_view>

#include "vesk2/patch/asm_text_lexer.h"

namespace vesk2::asm_text {

class AsmTextParser {
public:
    // Turns on asmjit's validation, so a memory operand whose size nothing implies is an error.
    explicit AsmTextParser(asmjit::x86::Assembler& assembler);

    // Emits every command of `text`; stops at the first error and returns it.
    asmjit::Error parse(std::string_view text);
    // Where the failing command starts in the text of the last parse (its first non-blank).
    size_t error_offset() const { return error_offset_; }

private:

    asmjit::x86::Assembler& a_;
    uint32_t last_global_label_;
    size_t error_offset_ = 0;
    LineTokens line_tokens_;  // kept, so its storage is reused from parse to parse

    friend struct LineParser;
};

}  // namespace vesk2::asm_text
