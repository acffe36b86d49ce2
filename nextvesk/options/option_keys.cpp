/*
 * Interprets the key tables. read_keys walks a table row by row, dispatching on the row's Getter
 * to the matching typed getter with the row's field pointer, default and bounds. It then runs the
 * row's rule with the settings and key. set_key_defaults walks the same rows to write each
 * non-zero default, and the three bound helpers serve the rules.
 */
#include "nextvesk/options/option_keys.h"

#include "nextvesk/options/option_getters.h"

namespace nextvesk {

namespace {

// Keeps the 32 bits: a bound of -1 becomes 4294967295.
uint32_t unsigned_bound(int32_t bound) { return static_cast<uint32_t>(bound); }

// The first text equal to the stored one sets the field; an absent key or a text matching no entry
// leaves the field as it was.
void read_enumeration(const OptionKey& row, BalanceSettings& s) {
    std::string chosen;
    get_string(row.key, chosen);
    for (const EnumText& t : row.texts) {
        if (chosen == t.text) {
            s.*row.field.integer = t.number;
            return;
        }
    }
}

void read_key(const OptionKey& row, BalanceSettings& s) {
    const OptionKey::Field& f = row.field;
    const double d = row.default_value;
    switch (row.getter) {
        case Getter::Bool: get_bool(row.key, s.*f.flag); break;
        // Any non-zero stored default means true.
        case Getter::BoolOr: get_bool_or(row.key, s.*f.flag, d != 0.0); break;
        case Getter::Int: get_int(row.key, s.*f.integer); break;
        // Table defaults are whole numbers held exactly in a double, so the cast loses nothing.
        case Getter::IntOr: get_int_or(row.key, s.*f.integer, static_cast<int32_t>(d)); break;
        case Getter::UintClamped:
            get_uint_clamped(row.key, s.*f.integer, unsigned_bound(row.min), unsigned_bound(row.max));
            break;
        case Getter::IntClamped: get_int_clamped(row.key, s.*f.integer, row.min, row.max); break;
        case Getter::IntOrClamped:
            get_int_or_clamped(row.key, s.*f.integer, static_cast<int32_t>(d), unsigned_bound(row.min),
                               unsigned_bound(row.max));
            break;
        case Getter::Float: get_float(row.key, s.*f.f32); break;
        case Getter::FloatOr: get_float_or(row.key, s.*f.f32, static_cast<float>(d)); break;
        case Getter::AbsFloat: get_abs_float(row.key, s.*f.f32); break;
        case Getter::AbsFloatOr: get_abs_float_or(row.key, s.*f.f32, static_cast<float>(d)); break;
        case Getter::Double: get_double(row.key, s.*f.f64); break;
        case Getter::String: get_string(row.key, s.*f.text); break;
        case Getter::Enumeration: read_enumeration(row, s); break;
        case Getter::RuleOnly: break;
    }
}

}  // namespace

void read_keys(std::span<const OptionKey> table, BalanceSettings& settings) {
    for (const OptionKey& row : table) {
        read_key(row, settings);
        // The rule sees the field already read, and runs even when the key was absent.
        if (row.rule != nullptr) row.rule(settings, row.key);
    }
}

void set_key_defaults(std::span<const OptionKey> table, BalanceSettings& s) {
    for (const OptionKey& row : table) {
        const double d = row.default_value;
        // Zero defaults are skipped, so those fields keep whatever they hold, which is zero for
        // the static settings before any read.
        if (d == 0.0) continue;
        switch (row.getter) {
            case Getter::Bool:
            // A non-zero default of a flag row can only be 1.0, meaning true.
            case Getter::BoolOr: s.*row.field.flag = true; break;
            case Getter::Int:
            case Getter::IntOr:
            case Getter::UintClamped:
            case Getter::IntClamped:
            case Getter::IntOrClamped:
            case Getter::Enumeration: s.*row.field.integer = static_cast<int32_t>(d); break;
            case Getter::Float:
            case Getter::FloatOr:
            case Getter::AbsFloat:
            case Getter::AbsFloatOr: s.*row.field.f32 = static_cast<float>(d); break;
            case Getter::Double: s.*row.field.f64 = d; break;
            // Neither kind has a numeric default to write.
            case Getter::String:
            case Getter::RuleOnly: break;
        }
    }
}

int32_t at_most_unsigned(int32_t value, uint32_t max) {
    // Example: -5 with max 100: as unsigned -5 is 4294967291, above 100, so it gives 100.
    return static_cast<uint32_t>(value) > max ? static_cast<int32_t>(max) : value;
}

int32_t bounded_signed(int32_t value, int32_t min, int32_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

float bounded_float(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

}  // namespace nextvesk
