#pragma once
// Key tables: one row per option key, naming the getter that reads it, the field it fills, the
// field's default and the getter's bounds, with the key's rule where it has one. A block's table
// is read row by row, so a table's order is its reader's order; a row's rule runs right after its
// own read. The same rows give set_default_settings its non-zero defaults.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "nextvesk/options/balance_settings.h"

namespace nextvesk {

enum class Getter : uint8_t {
    Bool,          // flag, unchanged when absent
    BoolOr,        // flag, the default when absent
    Int,
    IntOr,
    UintClamped,   // bounded by unsigned comparison
    IntClamped,    // bounded by signed comparison
    IntOrClamped,  // bounded by unsigned comparison when present; the default as it is
    Float,
    FloatOr,
    AbsFloat,
    AbsFloatOr,
    Double,
    String,
    Enumeration,   // a text that selects a number for an integer field
    RuleOnly,      // a key that only sets other fields: its rule does the reading
};

// One text of an enumeration key and the number it selects.
struct EnumText {
    const char* text;
    int32_t number;
};

using KeyRule = void (*)(BalanceSettings&, const char* key);

struct OptionKey {
    const char* key;
    Getter getter;
    union Field {
        std::nullptr_t none;
        bool BalanceSettings::*flag;
        int32_t BalanceSettings::*integer;
        float BalanceSettings::*f32;
        double BalanceSettings::*f64;
        std::string BalanceSettings::*text;
    } field;
    double default_value;  // exact for every integer, f32 and f64 default of the tables
    int32_t min = 0;       // the getter's bounds; unsigned getters read them as uint32_t
    int32_t max = 0;
    std::span<const EnumText> texts{};
    KeyRule rule = nullptr;
    const char* rule_says = nullptr;  // what the rule does, in the author's terms (the key reference prints it)

    // The same key with a rule that runs right after it is read, and what that rule does.
    constexpr OptionKey then(KeyRule next, const char* says) const {
        OptionKey row = *this;
        row.rule = next;
        row.rule_says = says;
        return row;
    }
};

// Row builders, named after the getters (with _key where the bare name is a keyword); each takes
// a field of the getter's own type.
constexpr OptionKey flag(const char* key, bool BalanceSettings::*field) {
    return {key, Getter::Bool, {.flag = field}, 0.0};
}
constexpr OptionKey bool_key(const char* key, bool BalanceSettings::*field, bool default_value) {
    return {key, Getter::Bool, {.flag = field}, default_value ? 1.0 : 0.0};
}
constexpr OptionKey bool_or(const char* key, bool BalanceSettings::*field, bool default_value) {
    return {key, Getter::BoolOr, {.flag = field}, default_value ? 1.0 : 0.0};
}
constexpr OptionKey int_key(const char* key, int32_t BalanceSettings::*field, int32_t default_value) {
    return {key, Getter::Int, {.integer = field}, static_cast<double>(default_value)};
}
constexpr OptionKey int_or(const char* key, int32_t BalanceSettings::*field, int32_t default_value) {
    return {key, Getter::IntOr, {.integer = field}, static_cast<double>(default_value)};
}
constexpr OptionKey uint_clamped(const char* key, int32_t BalanceSettings::*field, int32_t default_value, int32_t min,
                                 int32_t max) {
    return {key, Getter::UintClamped, {.integer = field}, static_cast<double>(default_value), min, max};
}
constexpr OptionKey int_clamped(const char* key, int32_t BalanceSettings::*field, int32_t default_value, int32_t min,
                                int32_t max) {
    return {key, Getter::IntClamped, {.integer = field}, static_cast<double>(default_value), min, max};
}
constexpr OptionKey int_or_clamped(const char* key, int32_t BalanceSettings::*field, int32_t default_value, int32_t min,
                                   int32_t max) {
    return {key, Getter::IntOrClamped, {.integer = field}, static_cast<double>(default_value), min, max};
}
constexpr OptionKey float_key(const char* key, float BalanceSettings::*field, float default_value) {
    return {key, Getter::Float, {.f32 = field}, default_value};
}
constexpr OptionKey float_or(const char* key, float BalanceSettings::*field, float default_value) {
    return {key, Getter::FloatOr, {.f32 = field}, default_value};
}
constexpr OptionKey abs_float(const char* key, float BalanceSettings::*field, float default_value) {
    return {key, Getter::AbsFloat, {.f32 = field}, default_value};
}
constexpr OptionKey abs_float_or(const char* key, float BalanceSettings::*field, float default_value) {
    return {key, Getter::AbsFloatOr, {.f32 = field}, default_value};
}
constexpr OptionKey double_key(const char* key, double BalanceSettings::*field, double default_value) {
    return {key, Getter::Double, {.f64 = field}, default_value};
}
constexpr OptionKey string_key(const char* key, std::string BalanceSettings::*field) {
    return {key, Getter::String, {.text = field}, 0.0};
}
constexpr OptionKey enumeration(const char* key, int32_t BalanceSettings::*field, int32_t default_value,
                                std::span<const EnumText> texts) {
    return {key, Getter::Enumeration, {.integer = field}, static_cast<double>(default_value), 0, 0, texts};
}
constexpr OptionKey rule_only(const char* key, KeyRule rule, const char* says) {
    return {key, Getter::RuleOnly, {.none = nullptr}, 0.0, 0, 0, {}, rule, says};
}

// Every row in order: its getter, then its rule.
void read_keys(std::span<const OptionKey> table, BalanceSettings& settings);
// Every field of the table whose default is not zero takes it.
void set_key_defaults(std::span<const OptionKey> table, BalanceSettings& settings);

// The blocks' tables, each in its reader's order: the record order, but for the vorna patch level,
// which is read first.
std::span<const OptionKey> system_option_keys();
std::span<const OptionKey> vorna_option_keys();
std::span<const OptionKey> character_option_keys();

// Bounds the rules share. Unsigned ones compare the 32 bits as unsigned, as the hooks read them.
int32_t at_most_unsigned(int32_t value, uint32_t max);
int32_t bounded_signed(int32_t value, int32_t min, int32_t max);
// First below min, otherwise above max; a value that is not a number passes unchanged.
float bounded_float(float value, float min, float max);

}  // namespace nextvesk
