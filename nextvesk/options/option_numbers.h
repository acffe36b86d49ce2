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

// Frame fields and priorities: truncated toward zero, then the low 32 bits (two's complement);
// the caller narrows to the field's width (70000 in 16 bits is 4464, -1.7 is -1). Infinities and
// NaN give 0.
uint32_t truncated_bits(double value);

}  // namespace nextvesk
