/*
 * Typed getters over the option store. Each calls find_option once and copies the stored int_value
 * or float_value, converted as its name says, into the caller's destination. Plain getters skip
 * the write for an absent key, _or getters write their default, and the clamped ones pass the
 * stored integer through bounded with a signed or unsigned comparison.
 */
#include "nextvesk/options/option_getters.h"

#include <cmath>

#include "nextvesk/options/option_store.h"

namespace nextvesk {

namespace {

// First below min, otherwise above max: with min > max every value below min gives min and
// every other gives max.
template <class T>
int32_t bounded(int32_t value, T min, T max) {
    // With T = uint32_t the cast keeps the 32 bits: a stored -1 becomes 4294967295, so with min 0
    // and max 10 it returns 10.
    T v = static_cast<T>(value);
    if (v < min) return static_cast<int32_t>(min);
    if (v > max) return static_cast<int32_t>(max);
    // Returns the original value rather than v, so an in-range value keeps its signed form.
    return value;
}

}  // namespace

void get_bool(const char* key, bool& destination) {
    if (const OptionValue* v = find_option(key)) destination = v->int_value != 0;
}

void get_bool_or(const char* key, bool& destination, bool default_value) {
    const OptionValue* v = find_option(key);
    destination = v ? v->int_value != 0 : default_value;
}

void get_int(const char* key, int32_t& destination) {
    if (const OptionValue* v = find_option(key)) destination = v->int_value;
}

void get_int_or(const char* key, int32_t& destination, int32_t default_value) {
    const OptionValue* v = find_option(key);
    destination = v ? v->int_value : default_value;
}

void get_uint_clamped(const char* key, int32_t& destination, uint32_t min, uint32_t max) {
    if (const OptionValue* v = find_option(key)) destination = bounded<uint32_t>(v->int_value, min, max);
}

void get_int_clamped(const char* key, int32_t& destination, int32_t min, int32_t max) {
    if (const OptionValue* v = find_option(key)) destination = bounded<int32_t>(v->int_value, min, max);
}

void get_int_or_clamped(const char* key, int32_t& destination, int32_t default_value, uint32_t min, uint32_t max) {
    const OptionValue* v = find_option(key);
    destination = v ? bounded<uint32_t>(v->int_value, min, max) : default_value;
}

void get_float(const char* key, float& destination) {
    if (const OptionValue* v = find_option(key)) destination = v->float_value;
}

void get_float_or(const char* key, float& destination, float default_value) {
    const OptionValue* v = find_option(key);
    destination = v ? v->float_value : default_value;
}

void get_abs_float(const char* key, float& destination) {
    if (const OptionValue* v = find_option(key)) destination = std::fabs(v->float_value);
}

void get_abs_float_or(const char* key, float& destination, float default_value) {
    const OptionValue* v = find_option(key);
    // The absolute value applies to the default as well: a default of -2.5 gives 2.5.
    destination = std::fabs(v ? v->float_value : default_value);
}

void get_double(const char* key, double& destination) {
    if (const OptionValue* v = find_option(key)) destination = static_cast<double>(v->float_value);
}

bool get_string(const char* key, std::string& destination) {
    const OptionValue* v = find_option(key);
    if (v == nullptr) return false;
    // A key stored from a number or a flag has an empty text, so this empties the destination and
    // the call returns false.
    destination = v->text;
    return !v->text.empty();
}

}  // namespace nextvesk
