#pragma once
// Number conversions of option values and script arguments, done explicitly: no cast here ever
// meets a value its target type cannot hold.
#include <cstdint>

namespace nextvesk {

// A Lua number rounded to the nearest 32-bit float (ties to even); beyond the float range it
// becomes an infinity as the hardware conversion gives, NaN stays NaN.
float to_f32(double value);

// A float truncated toward zero into 32 bits; INT32_MIN when it lies outside the signed 32-bit
// range or is not a number.
int32_t truncate_to_i32(float value);

// The script language's integer conversion of a number: rounded to the nearest integer, halves to
// even, then taken modulo 2^32 as two's complement (so 0xFFFFFFFF written in a script is -1, the
// same 32 bits). Infinities and NaN give 0.
int32_t lua_number_to_i32(double value);

}  // namespace nextvesk
