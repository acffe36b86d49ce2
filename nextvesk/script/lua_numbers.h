#pragma once
// Number conversions of the script API, done here rather than by the Lua library, whose own
// conversion depends on how it was built.
#include <cmath>
#include <cstdint>

namespace nextvesk {

// The low 32 bits of an integral double (two's complement for negatives); 0 for inf and NaN.
inline uint32_t low_32_bits(double integral) {
    if (!std::isfinite(integral)) return 0;
    constexpr double kTwo32 = 4294967296.0;
    double m = std::fmod(integral, kTwo32);  // exact, |m| < 2^32
    if (m < 0) m += kTwo32;
    return static_cast<uint32_t>(m);
}

// Frame fields and priorities: truncated toward zero, then the low-order bits of the field's
// width (the caller narrows: 70000 in 16 bits is 4464, -1.7 is -1).
inline uint32_t truncated_bits(double v) { return low_32_bits(std::trunc(v)); }

// Integer arguments: the nearest integer, halves to even, as a 32-bit integer (wrapping).
inline int32_t rounded_int32(double v) {
    if (!std::isfinite(v)) return 0;
    const double lower = std::floor(v);
    const double diff = v - lower;
    double r = lower;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0)) r = lower + 1;
    return static_cast<int32_t>(low_32_bits(r));
}

}  // namespace nextvesk
