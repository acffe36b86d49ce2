#pragma once
// The host registers as a register-saving stub leaves them on the stack (pushfd, then pushad):
// a body reads and changes them by name, and the stub loads them back when the body returns.
#include <cstdint>

namespace hook {

struct RegFrame {
    uint32_t edi, esi, ebp;
    uint32_t esp;  // esp at the site plus 4 (after pushfd); read-only, popad skips it
    uint32_t ebx, edx, ecx, eax;
    uint32_t eflags;

    // The host's esp at the hooked instruction, where its stack arguments start.
    uint32_t host_esp() const { return esp + 4; }
    template <class T = uint32_t>
    T stack(uint32_t offset) const {
        return *reinterpret_cast<const T*>(static_cast<uintptr_t>(host_esp() + offset));
    }
};
static_assert(sizeof(RegFrame) == 36);

namespace flags {
inline constexpr uint32_t carry = 1u << 0;
inline constexpr uint32_t zero = 1u << 6;
inline constexpr uint32_t sign = 1u << 7;
inline constexpr uint32_t direction = 1u << 10;
inline constexpr uint32_t overflow = 1u << 11;
}  // namespace flags

}  // namespace hook
