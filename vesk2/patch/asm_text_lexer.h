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

namespace detail {
enum CharClass : uint8_t { kOther, kSpace, kWordStart, kDigit };
struct CharClasses {
    CharClass of[256] = {};
    constexpr CharClasses() {
        for (char c : {' ', '\t', '\r', '\v', '\f', '\n'}) of[static_cast<uint8_t>(c)] = kSpace;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = kWordStart;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = kWordStart;
        for (char c : {'_', '.', '@', '$', '?'}) of[static_cast<uint8_t>(c)] = kWordStart;
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    }
};
inline constexpr CharClasses kCharClasses;
inline CharClass class_of(char c) { return kCharClasses.of[static_cast<uint8_t>(c)]; }
}  // namespace detail

// Scans lazily with one token of lookahead beyond the next; inline, as it runs for every token.
class Lexer {
public:
    // Reads the line up to its ";" or "//" comment.
    explicit Lexer(std::string_view line) : line_(line) {}
    // The token `ahead` places on (0 or 1) without taking it; the reference holds until next().
    const Token& peek(size_t ahead = 0) {
        if (buffered_ == 0) {
            buffer_[0] = scan();
            buffered_ = 1;
        }
        if (ahead == 0) return buffer_[0];
        if (buffered_ == 1) {
            buffer_[1] = scan();
            buffered_ = 2;
        }
        return buffer_[1];
    }
    Token next() {
        if (buffered_ == 0) return scan();
        Token t = buffer_[0];
        buffer_[0] = buffer_[1];
        --buffered_;
        return t;
    }
    bool at_end() { return peek().kind == TokenKind::kEnd; }

private:
    Token scan() {
        using namespace detail;
        const size_t n = line_.size();
        while (pos_ < n && class_of(line_[pos_]) == kSpace) ++pos_;
        if (pos_ >= n || line_[pos_] == ';' || (line_[pos_] == '/' && pos_ + 1 < n && line_[pos_ + 1] == '/')) {
            pos_ = n;  // the rest is a comment
            return Token{TokenKind::kEnd, std::string_view(), nullptr};
        }
        size_t start = pos_;
        CharClass cls = class_of(line_[pos_++]);
        if (cls != kWordStart && cls != kDigit) return Token{TokenKind::kPunct, line_.substr(start, 1), nullptr};
        while (pos_ < n && class_of(line_[pos_]) >= kWordStart) ++pos_;
        std::string_view text = line_.substr(start, pos_ - start);
        if (cls == kDigit) return Token{TokenKind::kNumber, text, nullptr};
        return Token{TokenKind::kWord, text, find_keyword(text)};
    }
    std::string_view line_;
    size_t pos_ = 0;
    Token buffer_[2];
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
