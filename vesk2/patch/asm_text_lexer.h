#pragma once
// Tokens of one line of assembly text, scanned once per line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk2/patch/asm_text_names.h"

namespace vesk2::asm_text {

enum class TokenKind : uint8_t { kEnd, kWord, kNumber, kPunct };

struct Token {
    TokenKind kind;
    std::string_view text;
    const Keyword* keyword;  // words only: registers, size words, prefixes ...
    asmjit::InstId inst;     // words only: the instruction of a word of up to 8 characters

    bool is(char punct) const { return kind == TokenKind::kPunct && text[0] == punct; }
    bool is(Keyword::Kind k) const { return keyword != nullptr && keyword->kind == k; }
    const asmjit::x86::Reg* reg() const { return is(Keyword::Kind::kRegister) ? &keyword->reg : nullptr; }
};

namespace detail {
// The classes in the order the lexer tests them: word characters first (the most frequent start
// of a token), then blanks, then punctuation. '$' starts a word, or a number when hexadecimal
// digits follow it; a digit starts a number.
enum CharClass : uint8_t { kPunct, kSlash, kSemicolon, kLineFeed, kSpace, kWordStart, kDollar, kDigit };
struct CharClasses {
    CharClass of[256] = {};
    constexpr CharClasses() {
        for (char c : {' ', '\t', '\r', '\v', '\f'}) of[static_cast<uint8_t>(c)] = kSpace;
        of[static_cast<uint8_t>('\n')] = kLineFeed;
        of[static_cast<uint8_t>(';')] = kSemicolon;
        of[static_cast<uint8_t>('/')] = kSlash;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = kWordStart;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = kWordStart;
        for (char c : {'_', '.', '@', '?'}) of[static_cast<uint8_t>(c)] = kWordStart;
        of[static_cast<uint8_t>('$')] = kDollar;
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    }
};
inline constexpr CharClasses kCharClasses;
inline CharClass class_of(char c) { return kCharClasses.of[static_cast<uint8_t>(c)]; }
inline bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// "$1F": a hexadecimal number, not a name.
inline bool is_dollar_hex(std::string_view word) {
    if (word.size() < 2 || word[0] != '$') return false;
    for (char c : word.substr(1))
        if (!is_hex_digit(c)) return false;
    return true;
}
}  // namespace detail

// The tokens of one line at a time, in storage reused from line to line (and from parse to parse):
// it stays as small as the longest line and warm in the cache, where one array for the whole text
// would be written once and read once. A line's tokens end with two end tokens, so a parser may
// look one token past the next without a bounds check.
class LineTokens {
public:
    // Readies the scan of `text`: every line but one without a line feed at its end is scanned in
    // place, up to its line feed; that last one is scanned from a copy that ends in one.
    void start(std::string_view text) {
        const char* p = text.data() + text.size();
        while (p != text.data() && p[-1] != '\n') --p;
        in_place_end_ = p;
        text_end_ = text.data() + text.size();
    }

    // Scans the line that starts at `line` (in the text given to start()) and moves `line` past
    // its line feed, or to the end of the text. Returns the line's first token.
    const Token* scan(const char*& line) {
        if (line != in_place_end_) {
            line = scan_line(line, text_end_);
            return tokens_.data();
        }
        // The last line, which has no line feed: from a copy that has one, with room for the
        // 8-byte loads of words near its end.
        const size_t n = static_cast<size_t>(text_end_ - line);
        last_line_.assign(line, n);
        last_line_.append("\n\0\0\0\0\0\0\0\0", 9);
        scan_line(last_line_.data(), last_line_.data() + last_line_.size());
        line = text_end_;
        return tokens_.data();
    }

private:
    // Writes the tokens of the line at `cur`, which ends in a line feed before `end`, and returns
    // the start of the next line. The line feed ends every inner loop, so no character read needs
    // a bounds check; the token array is checked once per token and grown when full.
    const char* scan_line(const char* cur, const char* end) {
        using namespace detail;
        if (tokens_.size() < kInitialTokens) tokens_.resize(kInitialTokens);
        Token* out = tokens_.data();
        Token* limit = out + tokens_.size() - 2;  // room for the two end tokens
        for (;;) {
            const char c = *cur;
            const CharClass cls = class_of(c);
            if (cls == kSpace) {
                ++cur;
                continue;
            }
            if (out == limit) grow(out, limit);
            const char* start = cur++;
            if (cls >= kWordStart) {
                while (class_of(*cur) >= kWordStart) ++cur;
                std::string_view word(start, static_cast<size_t>(cur - start));
                if (cls >= kDollar && (cls == kDigit || is_dollar_hex(word))) {
                    *out++ = {TokenKind::kNumber, word, nullptr, 0};
                } else {
                    WordMeaning meaning;  // none for a longer word
                    if (word.size() <= 8)
                        meaning = word_table.find(end - start >= 8 ? pack_word_followed(start, word.size()) : pack_word(word));
                    *out++ = {TokenKind::kWord, word, meaning.keyword, meaning.inst};
                }
                continue;
            }
            if (cls == kPunct || (cls == kSlash && *cur != '/')) {
                *out++ = {TokenKind::kPunct, std::string_view(start, 1), nullptr, 0};
                continue;
            }
            // The line feed, or a comment to the line end.
            if (cls != kLineFeed) cur = static_cast<const char*>(std::memchr(cur, '\n', static_cast<size_t>(end - cur))) + 1;
            const Token end_token{TokenKind::kEnd, std::string_view(), nullptr, 0};
            out[0] = end_token;
            out[1] = end_token;
            return cur;
        }
    }

    // Doubles the token array, keeping what was written.
    void grow(Token*& out, Token*& limit) {
        const size_t written = static_cast<size_t>(out - tokens_.data());
        tokens_.resize(tokens_.size() * 2);
        out = tokens_.data() + written;
        limit = tokens_.data() + tokens_.size() - 2;
    }

    static constexpr size_t kInitialTokens = 64;
    std::vector<Token> tokens_;
    std::string last_line_;
    const char* in_place_end_ = nullptr;
    const char* text_end_ = nullptr;
};

// Walks the tokens of one line.
class Lexer {
public:
    explicit Lexer(const Token* first) : cur_(first) {}
    // The token `ahead` places on (0 or 1) without taking it.
    const Token& peek(size_t ahead = 0) const { return cur_[ahead != 0 && cur_->kind != TokenKind::kEnd ? 1 : 0]; }
    // The token taken, in place: it stays valid while the line is parsed.
    const Token& next() {
        const Token& t = *cur_;
        if (t.kind != TokenKind::kEnd) ++cur_;
        return t;
    }
    bool at_end() const { return cur_->kind == TokenKind::kEnd; }

private:
    const Token* cur_;
};

namespace detail {
// A character's digit value (letters count from 10 in either case); 99 for any other character.
struct DigitValues {
    uint8_t of[256] = {};
    constexpr DigitValues() {
        for (auto& v : of) v = 99;
        for (int c = '0'; c <= '9'; ++c) of[c] = static_cast<uint8_t>(c - '0');
        for (int c = 'a'; c <= 'z'; ++c) of[c] = static_cast<uint8_t>(c - 'a' + 10);
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = static_cast<uint8_t>(c - 'A' + 10);
    }
};
inline constexpr DigitValues kDigitValues;

// The digits of [p, end) in `kBase`; nothing when one is no digit of the base or the value needs
// more than 64 bits. Numbers that fit 32 bits (what patch files hold) are summed in a 32-bit
// register with no overflow test per digit: 64-bit arithmetic is slow on this target, and no
// count of digits up to kSafe32 can overflow.
template <unsigned kBase>
inline std::optional<uint64_t> digits_value(const char* p, const char* end) {
    constexpr size_t kSafe32 = kBase == 16 ? 8 : kBase == 10 ? 9 : kBase == 8 ? 10 : 32;
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0) return std::nullopt;
    if (n <= kSafe32) {
        uint32_t value = 0;
        for (; p != end; ++p) {
            const uint32_t d = kDigitValues.of[static_cast<uint8_t>(*p)];
            if (d >= kBase) return std::nullopt;
            value = value * kBase + d;
        }
        return value;
    }
    // One division per number, none per digit: 64-bit division is a library call on this target.
    constexpr uint64_t kLimit = UINT64_MAX / kBase;
    uint64_t value = 0;
    for (; p != end; ++p) {
        const uint64_t d = kDigitValues.of[static_cast<uint8_t>(*p)];
        if (d >= kBase || value > kLimit) return std::nullopt;
        value *= kBase;
        if (value > UINT64_MAX - d) return std::nullopt;
        value += d;
    }
    return value;
}
}  // namespace detail

// The value of a number token, in the spellings patch files are written and tested with:
// hexadecimal as 0x1F, $1F or 1Fh; binary as 0b101 or 101b; octal as 17o, 17q or with a leading
// zero (017 is 15); decimal otherwise. Nothing for malformed digits or values beyond 64 bits.
inline std::optional<uint64_t> number_value(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    const size_t n = text.size();
    const char last = n ? static_cast<char>(end[-1] | 0x20) : 0;
    if (n > 1 && p[0] == '$') return detail::digits_value<16>(p + 1, end);
    if (n > 2 && p[0] == '0' && (p[1] | 0x20) == 'x') return detail::digits_value<16>(p + 2, end);
    if (n > 1 && last == 'h') return detail::digits_value<16>(p, end - 1);
    if (n > 2 && p[0] == '0' && (p[1] | 0x20) == 'b')
        if (auto binary = detail::digits_value<2>(p + 2, end)) return binary;
    if (n > 1 && last == 'b') return detail::digits_value<2>(p, end - 1);
    if (n > 1 && (last == 'o' || last == 'q')) return detail::digits_value<8>(p, end - 1);
    if (n > 1 && p[0] == '0') return detail::digits_value<8>(p + 1, end);
    return detail::digits_value<10>(p, end);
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
