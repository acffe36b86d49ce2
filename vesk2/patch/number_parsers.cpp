/*
 * Implements the unsigned parsers with one std::from_chars template: the byte and word parsers
 * read decimal, and the 32-bit one reads in the caller's base.
 */
#include "vesk2/patch/number_parsers.h"

#include <charconv>

namespace vesk2 {

namespace {

template <class T>
std::optional<T> parse(std::string_view text, int base) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    (void)end;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint8_t> parse_u8(std::string_view text) { return parse<uint8_t>(text, 10); }
std::optional<uint16_t> parse_u16(std::string_view text) { return parse<uint16_t>(text, 10); }
// The base must be 2 to 36, as from_chars requires; with base 16, "ff" gives 255.
std::optional<uint32_t> parse_u32(std::string_view text, int base) { return parse<uint32_t>(text, base); }

}  // namespace vesk2
