#include "vesk2/patch/asm_text_lexer.h"

namespace vesk2::asm_text {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }
bool is_word_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '@' || c == '$' || c == '?';
}
bool is_word_char(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

Token Lexer::scan(size_t& pos) const {
    while (pos < line_.size() && is_space(line_[pos])) ++pos;
    if (pos >= line_.size()) return {};
    size_t start = pos;
    char c = line_[pos];
    if (is_word_start(c) || is_digit(c)) {
        while (pos < line_.size() && is_word_char(line_[pos])) ++pos;
        return {is_digit(c) ? TokenKind::kNumber : TokenKind::kWord, line_.substr(start, pos - start)};
    }
    ++pos;
    return {TokenKind::kPunct, line_.substr(start, 1)};
}

Token Lexer::peek() const {
    size_t pos = pos_;
    return scan(pos);
}

Token Lexer::peek_second() const {
    size_t pos = pos_;
    scan(pos);
    return scan(pos);
}

Token Lexer::next() { return scan(pos_); }

std::optional<uint64_t> number_value(std::string_view text) {
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        return digits_value(text.substr(0, text.size() - 1), 16);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return digits_value(text.substr(2), 16);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) return digits_value(text.substr(2), 2);
    return digits_value(text, 10);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view strip_comment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ';') return line.substr(0, i);
        if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') return line.substr(0, i);
    }
    return line;
}

}  // namespace vesk2::asm_text
