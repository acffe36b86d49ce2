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
    explicit Lexer(std::string_view line) : cur_(line.data()), end_(line.data() + line.size()) {}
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
        while (cur_ != end_ && class_of(*cur_) == kSpace) ++cur_;
        if (cur_ == end_ || *cur_ == ';' || (*cur_ == '/' && cur_ + 1 != end_ && cur_[1] == '/')) {
            cur_ = end_;  // the rest is a comment
            return Token{TokenKind::kEnd, std::string_view(), nullptr};
        }
        const char* start = cur_;
        CharClass cls = class_of(*cur_++);
        if (cls < kWordStart) return Token{TokenKind::kPunct, std::string_view(start, 1), nullptr};
        while (cur_ != end_ && class_of(*cur_) >= kWordStart) ++cur_;
        std::string_view text(start, static_cast<size_t>(cur_ - start));
        if (cls == kDigit) return Token{TokenKind::kNumber, text, nullptr};
        return Token{TokenKind::kWord, text, find_keyword(text)};
    }
    const char* cur_;
    const char* end_;
    Token buffer_[2];
    size_t buffered_ = 0;
};

namespace detail {
inline int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

inline std::optional<uint64_t> digits_value(const char* p, const char* end, unsigned base) {
    if (p == end) return std::nullopt;
    // One division per number, none per digit: 64-bit division is a library call on this target.
    const uint64_t limit = UINT64_MAX / base;
    uint64_t value = 0;
    for (; p != end; ++p) {
        int d = digit_value(*p);
        if (d >= static_cast<int>(base) || value > limit) return std::nullopt;
        value *= base;
        if (value > UINT64_MAX - static_cast<uint64_t>(d)) return std::nullopt;
        value += static_cast<uint64_t>(d);
    }
    return value;
}
}  // namespace detail

// The value of a number token: decimal, 0x.. hexadecimal, 0b.. binary, or ..h hexadecimal.
// Nothing for malformed digits or values beyond 64 bits.
inline std::optional<uint64_t> number_value(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (text.size() > 1 && (end[-1] == 'h' || end[-1] == 'H')) return detail::digits_value(p, end - 1, 16);
    if (text.size() > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return detail::digits_value(p + 2, end, 16);
    if (text.size() > 2 && p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) return detail::digits_value(p + 2, end, 2);
    return detail::digits_value(p, end, 10);
}

// A lower-case copy of a mnemonic; a word too long for any mnemonic comes back empty.
struct LowerWord {
    char buf[24];
    size_t size = 0;
    explicit LowerWord(std::string_view text) {
        size = text.size() <= sizeof buf ? text.size() : 0;
        for (size_t i = 0; i < size; ++i) {
            char c = text[i];
            buf[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    std::string_view view() const { return {buf, size}; }
};

}  // namespace vesk2::asm_text
