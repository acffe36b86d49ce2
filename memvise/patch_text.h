#pragma once
// The texts of "Memvise.ini" that carry numbers: the host digest, address keys and byte values.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace memvise {

using Digest = std::array<uint8_t, 16>;

// The most bytes one key may write; a longer value counts as empty.
inline constexpr size_t kMaxPatchBytes = 511;

// Exactly 32 hexadecimal digits (either case, high nibble first) and nothing else.
std::optional<Digest> parse_digest(std::string_view text);
// A key made only of hexadecimal digits whose value fits 32 bits (leading zeros allowed).
std::optional<uint32_t> parse_address_key(std::string_view key);
// Pairs of hexadecimal digits, each optionally preceded by spaces, optionally followed by spaces
// at the end; at most kMaxPatchBytes. Empty on any other text.
std::vector<uint8_t> parse_patch_bytes(std::string_view value);

}  // namespace memvise
