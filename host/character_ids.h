#pragma once
// The ids the host gives its characters, for the ones the mods treat specially.
#include <cstdint>

namespace host::character_ids {

inline constexpr uint8_t nadro = 0;
inline constexpr uint8_t vorna = 3;
inline constexpr uint8_t korrish = 4;
inline constexpr uint8_t dervil = 12;
inline constexpr uint8_t nillo = 18;

}  // namespace host::character_ids
