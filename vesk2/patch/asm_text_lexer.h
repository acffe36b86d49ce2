#pragma once
// Tokens of one line of assembly text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk2::asm_text {

enum class TokenKind { kEnd, kWord, kNumber, kPunct };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string_view text;
    bool is(char punct) const { return kind == TokenKind::kPunct && text.size() == 1 && text[0] == punct; }
};

class Lexer {
public:
    explicit Lexer(std::string_view line) : line_(line) {}
    Token peek() const;
    Token next();
    // Two tokens ahead, for "name:" and "fs:".
    Token peek_second() const;
    bool at_end() const { return peek().kind == TokenKind::kEnd; }

private:
    Token scan(size_t& pos) const;
    std::string_view line_;
    size_t pos_ = 0;
};

// The value of a number token: decimal, 0x.. hexadecimal, 0b.. binary, or ..h hexadecimal.
// Nothing for malformed digits or values beyond 64 bits.
std::optional<uint64_t> number_value(std::string_view text);

std::string lower(std::string_view text);

// The line without its ";" or "//" comment.
std::string_view strip_comment(std::string_view line);

}  // namespace vesk2::asm_text
