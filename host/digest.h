#pragma once
// The version digest of the one supported host build, from the build setting KR417_HOST_DIGEST.
#include <array>
#include <cstdint>

namespace host {

namespace detail {
constexpr uint8_t hex_value(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
}
constexpr std::array<uint8_t, 16> parse_digest(const char (&text)[33]) {
    std::array<uint8_t, 16> out{};
    for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(hex_value(text[2 * i]) << 4 | hex_value(text[2 * i + 1]));
    return out;
}
}  // namespace detail

inline constexpr std::array<uint8_t, 16> kExpectedDigest = detail::parse_digest(KR417_HOST_DIGEST);

}  // namespace host
