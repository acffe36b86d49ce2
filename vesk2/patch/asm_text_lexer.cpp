#include "vesk2/patch/asm_text_lexer.h"

namespace vesk2::asm_text {

namespace {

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
constexpr CharClasses kClasses;

CharClass class_of(char c) { return kClasses.of[static_cast<uint8_t>(c)]; }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

std::optional<uint64_t> digits_value(std::string_view digits, unsigned base) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        int d = digit_value(c);
        if (d >= static_cast<int>(base)) return std::nullopt;
        if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / base) return std::nullopt;
        value = value * base + static_cast<uint64_t>(d);
    }
    return value;
}

}  // namespace

Token Lexer::scan() {
    const size_t n = line_.size();
    while (pos_ < n && class_of(line_[pos_]) == kSpace) ++pos_;
    if (pos_ >= n || line_[pos_] == ';' || (line_[pos_] == '/' && pos_ + 1 < n && line_[pos_ + 1] == '/')) {
        pos_ = n;  // the rest is a comment
        return Token{TokenKind::kEnd, std::string_view(), nullptr};
    }
    size_t start = pos_;
    CharClass cls = class_of(line_[pos_++]);
    if (cls != kWordStart && cls != kDigit) return Token{TokenKind::kPunct, line_.substr(start, 1), nullptr};
    while (pos_ < n && (class_of(line_[pos_]) == kWordStart || class_of(line_[pos_]) == kDigit)) ++pos_;
    std::string_view text = line_.substr(start, pos_ - start);
    if (cls == kDigit) return Token{TokenKind::kNumber, text, nullptr};
    return Token{TokenKind::kWord, text, find_keyword(text)};
}

std::optional<uint64_t> number_value(std::string_view text) {
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        return digits_value(text.substr(0, text.size() - 1), 16);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return digits_value(text.substr(2), 16);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) return digits_value(text.substr(2), 2);
    return digits_value(text, 10);
}

LowerWord::LowerWord(std::string_view text) {
    // A longer word is no mnemonic: it stays empty and matches nothing.
    size = text.size() <= sizeof buf ? text.size() : 0;
    for (size_t i = 0; i < size; ++i) {
        char c = text[i];
        buf[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

}  // namespace vesk2::asm_text
