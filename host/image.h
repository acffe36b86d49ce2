#pragma once
// The host build's image: every library addresses it at fixed addresses.
#include <cstdint>

static_assert(sizeof(void*) == 4, "the host is a 32-bit process");

namespace host {

struct ImageRange {
    uint32_t start;
    uint32_t length;
    constexpr uint32_t end() const { return start + length; }
    constexpr bool contains(uint32_t address, uint32_t size = 1) const {
        return address >= start && size <= length && address - start <= length - size;
    }
};

inline constexpr uint32_t kImageBase = 0x400000;
inline constexpr ImageRange kCode{0x401000, 0x456000};
inline constexpr ImageRange kReadOnlyData{0x857000, 0x2B000};
inline constexpr ImageRange kData{0x882000, 0x21000};
inline constexpr ImageRange kRanges[] = {kCode, kReadOnlyData, kData};

// The main window class of the one supported build.
inline constexpr const char* kWindowClass = "kr417_110a";

template <class T = void>
inline T* at(uint32_t address) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

}  // namespace host
