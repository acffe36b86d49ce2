#pragma once
// Writing into host code: bytes, E9/E8 jumps and calls with NOP fill. Each write lifts the
// protection of the touched pages for its own length and puts it back.
#include <cstdint>
#include <vector>

namespace hook {

inline constexpr uint8_t kJmpRel32 = 0xE9;
inline constexpr uint8_t kCallRel32 = 0xE8;
inline constexpr uint8_t kNop = 0x90;
inline constexpr uint32_t kRel32Length = 5;

// rel32 of a 5-byte E8/E9 at `site` that reaches `target`.
inline int32_t rel32(uint32_t site, uint32_t target) {
    return static_cast<int32_t>(target - (site + kRel32Length));
}

std::vector<uint8_t> read_bytes(uint32_t address, uint32_t length);
// False when the protection could not be changed; nothing is written then.
bool write_bytes(uint32_t address, const std::vector<uint8_t>& bytes);
bool write_bytes(uint32_t address, const uint8_t* bytes, uint32_t length);
// E9 rel32 to `target`, then NOPs up to `length` (at least 5).
bool write_jump(uint32_t site, uint32_t target, uint32_t length = kRel32Length);
// E8 rel32 to `target`, then NOPs up to `length` (at least 5).
bool write_call(uint32_t site, uint32_t target, uint32_t length = kRel32Length);
// The bytes write_jump / write_call would write.
std::vector<uint8_t> jump_bytes(uint32_t site, uint32_t target, uint32_t length = kRel32Length);
std::vector<uint8_t> call_bytes(uint32_t site, uint32_t target, uint32_t length = kRel32Length);

template <class F>
uint32_t address_of(F* f) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
}

}  // namespace hook
