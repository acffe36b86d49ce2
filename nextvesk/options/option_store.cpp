/*
 * Holds the process-wide option map, built on first use. Each script value is converted once as it
 * is stored, so a lookup only finds the entry and returns a pointer into the map.
 */
#include "nextvesk/options/option_store.h"

#include "nextvesk/options/option_numbers.h"

namespace nextvesk {

OptionStore& option_store() {
    static OptionStore store;
    return store;
}

namespace {

// One descent of the tree whether the key is new or not.
void put(std::string_view key, OptionValue value) {
    OptionStore& store = option_store();
    auto it = store.lower_bound(key);
    if (it != store.end() && it->first == key)
        it->second = std::move(value);
    else
        store.emplace_hint(it, std::string(key), std::move(value));
}

}  // namespace

void store_number_option(std::string_view key, double number) {
    float f = to_f32(number);
    // Example: 3.7 gives int_value 3; 3e10 is beyond the int32 range, so int_value is INT32_MIN
    // while the float keeps the large value.
    put(key, OptionValue{std::string(), truncate_to_i32(f), f});
}

void store_bool_option(std::string_view key, bool value) {
    put(key, OptionValue{std::string(), value ? 1 : 0, value ? 1.0f : 0.0f, GivenAs::boolean});
}

void store_text_option(std::string_view key, std::string_view text) {
    // A text option stores zero in both numeric members, so numeric getters read it as 0.
    put(key, OptionValue{std::string(text.substr(0, text.find('\0'))), 0, 0.0f, GivenAs::text});
}

const OptionValue* find_option(std::string_view key) {
    const OptionStore& store = option_store();
    auto it = store.find(key);
    // Map nodes do not move when other keys are added, so the pointer stays usable; a later store
    // under the same key changes what it points to.
    return it == store.end() ? nullptr : &it->second;
}

}  // namespace nextvesk
