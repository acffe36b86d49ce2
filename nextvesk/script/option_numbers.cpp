#include "nextvesk/script/option_numbers.h"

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

int32_t lua_number_to_i32(double value) {
    if (!std::isfinite(value)) return 0;
    double rounded = std::nearbyint(value);  // the default rounding mode: nearest, ties to even
    double wrapped = std::fmod(rounded, 4294967296.0);  // exact, and |wrapped| < 2^32
    if (wrapped < 0) wrapped += 4294967296.0;
    uint32_t bits = static_cast<uint32_t>(wrapped);
    return static_cast<int32_t>(bits);
}

}  // namespace nextvesk
