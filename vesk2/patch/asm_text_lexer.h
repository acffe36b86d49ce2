#pragma once
// Tokens of one line of assembly text, scanned once per line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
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
enum CharClass : uint8_t { kOther, kSpace, kLineFeed, kWordStart, kDigit };
struct CharClasses {
    CharClass of[256] = {};
    constexpr CharClasses() {
        for (char c : {' ', '\t', '\r', '\v', '\f'}) of[static_cast<uint8_t>(c)] = kSpace;
        of[static_cast<uint8_t>('\n')] = kLineFeed;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = kWordStart;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = kWordStart;
        for (char c : {'_', '.', '@', '$', '?'}) of[static_cast<uint8_t>(c)] = kWordStart;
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
    // Scans the line that starts at `line`, up to its line feed or `end`, and moves `line` past
    // the line feed. Returns the line's first token.
    const Token* scan(const char*& line, const char* end) {
        const char* cur = line;  // a local cursor: the token stores below cannot alias it
        const auto* line_feed = static_cast<const char*>(std::memchr(cur, '\n', static_cast<size_t>(end - cur)));
        const char* const stop = line_feed ? line_feed : end;
        // Every token takes at least one character: no bounds check while the line is scanned.
        const size_t most = static_cast<size_t>(stop - cur) + 2;
        if (tokens_.size() < most) tokens_.resize(most);
        Token* out = line_feed ? scan_line<true>(cur, stop, end, tokens_.data())
                               : scan_line<false>(cur, stop, end, tokens_.data());
        line = line_feed ? line_feed + 1 : end;
        const Token end_token{TokenKind::kEnd, std::string_view(), nullptr, 0};
        *out++ = end_token;
        *out = end_token;
        return tokens_.data();
    }

private:
    // The tokens of [cur, stop) into `out`; returns the end of what it wrote. With a line feed at
    // `stop`, a word's characters are read up to it with no bounds check: the line feed is no
    // word character.
    template <bool kLineFeedAtStop>
    static Token* scan_line(const char* cur, const char* stop, const char* end, Token* out) {
        using namespace detail;
        while (cur != stop) {
            const char c = *cur;
            const CharClass cls = class_of(c);
            if (cls == kSpace) {
                ++cur;
                continue;
            }
            if (c == ';' || (c == '/' && cur + 1 != stop && cur[1] == '/')) break;  // comment to the line end
            const char* start = cur++;
            if (cls < kWordStart) {
                *out++ = {TokenKind::kPunct, std::string_view(start, 1), nullptr, 0};
                continue;
            }
            while ((kLineFeedAtStop || cur != stop) && class_of(*cur) >= kWordStart) ++cur;
            std::string_view word(start, static_cast<size_t>(cur - start));
            if (cls == kDigit || is_dollar_hex(word)) {
                *out++ = {TokenKind::kNumber, word, nullptr, 0};
            } else {
                const PackedWord packed = end - start >= 8 ? pack_word_followed(start, word.size()) : pack_word(word);
                const WordMeaning meaning = word_table.find(packed);
                *out++ = {TokenKind::kWord, word, meaning.keyword, meaning.inst};
            }
        }
        return out;
    }

    std::vector<Token> tokens_;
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
