#include "vesk2/patch/asm_text_lexer.h"

namespace vesk2::asm_text {

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

std::optional<uint64_t> digits_value(std::string_view digits, unsigned base) {
    if (digits.empty()) return std::nullopt;
    // One division per number, none per digit: 64-bit division is a library call on this target.
    const uint64_t limit = UINT64_MAX / base;
    uint64_t value = 0;
    for (char c : digits) {
        int d = digit_value(c);
        if (d >= static_cast<int>(base) || value > limit) return std::nullopt;
        value *= base;
        if (value > UINT64_MAX - static_cast<uint64_t>(d)) return std::nullopt;
        value += static_cast<uint64_t>(d);
    }
    return value;
}

}  // namespace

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
