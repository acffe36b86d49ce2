/*
 * Parses the numeric texts of the ini with one hex-digit helper; every parser rejects the whole
 * text on any stray character rather than return a partial value.
 */
#include "memvise/patch_text.h"

namespace memvise {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Digest> parse_digest(std::string_view text) {
    Digest digest{};
    if (text.size() != 2 * digest.size()) return std::nullopt;
    for (size_t i = 0; i < digest.size(); ++i) {
        int high = hex_digit(text[2 * i]);
        int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // High digit first: "a5" gives 10 << 4 | 5 = 0xA5.
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return digest;
}

std::optional<uint32_t> parse_address_key(std::string_view key) {
    if (key.empty()) return std::nullopt;
    // Held in 64 bits so a value past 32 bits is seen before the cast truncates it; "FFFFFFFF"
    // passes, "100000000" fails at its ninth digit.
    uint64_t value = 0;
    for (char c : key) {
        int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        // A ninth significant digit would otherwise push the high digits out and name another address.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::vector<uint8_t> parse_patch_bytes(std::string_view value) {
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (true) {
        while (i < value.size() && value[i] == ' ') ++i;
        if (i == value.size()) return bytes;
        // A lone digit left over, as in "909", discards the whole value.
        if (i + 1 >= value.size()) return {};
        int high = hex_digit(value[i]);
        int low = hex_digit(value[i + 1]);
        // The pair after the 511th also empties the result.
        if (high < 0 || low < 0 || bytes.size() == kMaxPatchBytes) return {};
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        i += 2;
    }
}

}  // namespace memvise
