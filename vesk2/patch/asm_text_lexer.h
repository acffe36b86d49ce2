#pragma once
// Tokens of one line of assembly text, scanned once per line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vesk2/patch/asm_text_names.h"

namespace vesk2::asm_text {

enum class TokenKind : uint8_t { kEnd, kWord, kNumber, kPunct };

struct Token {
    TokenKind kind;
    std::string_view text;
    const Keyword* keyword;  // words only: registers, size words, prefixes ...

    bool is(char punct) const { return kind == TokenKind::kPunct && text[0] == punct; }
    bool is(Keyword::Kind k) const { return keyword != nullptr && keyword->kind == k; }
    const asmjit::x86::Reg* reg() const { return is(Keyword::Kind::kRegister) ? &keyword->reg : nullptr; }
};

class Lexer {
public:
    // Reads the line up to its ";" or "//" comment.
    explicit Lexer(std::string_view line) : line_(line) {}
    // The token `ahead` places on (0 or 1) without taking it.
    const Token& peek(size_t ahead = 0) {
        while (buffered_ <= ahead) buffer_[(first_ + buffered_++) % 2] = scan();
        return buffer_[(first_ + ahead) % 2];
    }
    Token next() {
        Token t = peek();
        first_ = (first_ + 1) % 2;
        --buffered_;
        return t;
    }
    bool at_end() { return peek().kind == TokenKind::kEnd; }

private:
    Token scan();
    std::string_view line_;
    size_t pos_ = 0;
    Token buffer_[2];
    size_t first_ = 0;
    size_t buffered_ = 0;
};

// The value of a number token: decimal, 0x.. hexadecimal, 0b.. binary, or ..h hexadecimal.
// Nothing for malformed digits or values beyond 64 bits.
std::optional<uint64_t> number_value(std::string_view text);

// A lower-case copy of a mnemonic; a word too long for any mnemonic comes back empty.
struct LowerWord {
    char buf[24];
    size_t size = 0;
    explicit LowerWord(std::string_view text);
    std::string_view view() const { return {buf, size}; }
};

}  // namespace vesk2::asm_text
