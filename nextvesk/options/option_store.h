#pragma once
// The option store: every option the script set, converted once when it was set, by key. Keys are
// compared byte by byte (case-sensitive). Storing under a key again replaces all three members;
// nothing is ever removed.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace nextvesk {

// The kind of script value an option was set from. No getter reads it: a getter reads the three
// converted members alone, whatever was given; it lets the author hear of a flag or a text given
// where a number is read.
enum class GivenAs : uint8_t { number, boolean, text };

struct OptionValue {
    std::string text;     // the option's text when the script gave a non-numeric string
    int32_t int_value;    // the float member truncated toward zero (INT32_MIN when out of range)
    float float_value;
    GivenAs given_as = GivenAs::number;
};

using OptionStore = std::map<std::string, OptionValue, std::less<>>;

OptionStore& option_store();

// The three ways a script value is stored.
void store_number_option(std::string_view key, double number);
void store_bool_option(std::string_view key, bool value);
// A string that does not read as a number; kept up to its first NUL byte.
void store_text_option(std::string_view key, std::string_view text);

// The value under a key, or null when the key was never set.
const OptionValue* find_option(std::string_view key);

}  // namespace nextvesk
