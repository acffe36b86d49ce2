#include "nextvesk/options/option_numbers.h"

#include <cmath>
#include <limits>

namespace nextvesk {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

float to_f32(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // FLT_MAX plus half of its last step: at and beyond it the nearest float is infinity.
    constexpr double kOverflow = 0x1.ffffffp+127;
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t truncate_to_i32(float value) {
    // -2^31 is representable and in range; 2^31 is the first float above the range.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace {

// The low 32 bits of an integral double, two's complement for negatives.
uint32_t low_32_bits(double integral) {
    double wrapped = std::fmod(integral, 4294967296.0);  // exact, and |wrapped| < 2^32
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

}  // namespace

int32_t lua_number_to_i32(double value) {
    if (!std::isfinite(value)) return 0;
    // The default rounding mode: nearest, ties to even.
    return static_cast<int32_t>(low_32_bits(std::nearbyint(value)));
}

uint32_t truncated_bits(double value) {
    if (!std::isfinite(value)) return 0;
    return low_32_bits(std::trunc(value));
}

}  // namespace nextvesk
