#pragma once
// Unsigned number parsers with from_chars rules: digits of the base from the first character on,
// no sign, blanks or prefix; the first non-digit ends the number and the rest is ignored; no digit
// or a value too large for the type gives nothing.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk2 {

std::optional<uint8_t> parse_u8(std::string_view text);
std::optional<uint16_t> parse_u16(std::string_view text);
std::optional<uint32_t> parse_u32(std::string_view text, int base);

}  // namespace vesk2
