#pragma once
// The typed getters the option readers use: each looks its key up once and writes the destination
// only as its kind says. Absent keys leave the destination alone, or give the default of an _or
// getter; present keys are read through what the store kept, whatever type the script gave.
#include <cstdint>
#include <string>

namespace nextvesk {

void get_bool(const char* key, bool& destination);
void get_bool_or(const char* key, bool& destination, bool default_value);
void get_int(const char* key, int32_t& destination);
void get_int_or(const char* key, int32_t& destination, int32_t default_value);
// Bounded by unsigned comparison: a negative value counts as very large and ends at max.
void get_uint_clamped(const char* key, int32_t& destination, uint32_t min, uint32_t max);
// Bounded by signed comparison.
void get_int_clamped(const char* key, int32_t& destination, int32_t min, int32_t max);
// Bounded by unsigned comparison when present; the default is taken as it is.
void get_int_or_clamped(const char* key, int32_t& destination, int32_t default_value, uint32_t min, uint32_t max);
void get_float(const char* key, float& destination);
void get_float_or(const char* key, float& destination, float default_value);
void get_abs_float(const char* key, float& destination);
void get_abs_float_or(const char* key, float& destination, float default_value);
// The stored float widened: it carries float precision only.
void get_double(const char* key, double& destination);
// True when the key holds a non-empty text.
bool get_string(const char* key, std::string& destination);

}  // namespace nextvesk
