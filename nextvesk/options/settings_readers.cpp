#include "nextvesk/options/settings_readers.h"

#include "nextvesk/options/option_keys.h"

namespace nextvesk {

namespace {

using SettingsStep = void (*)(BalanceSettings&);

// The readers after the defaults, in the order they must run: vorna (which also adds the
// patch-level archive), then the other characters' blocks, then the system keys last.
constexpr SettingsStep kOptionReaders[] = {
    read_vorna_options,
    read_character_options,
    read_system_options,
};

}  // namespace

void set_unkeyed_defaults(BalanceSettings& s) {
    s.vorna_c_series_patch_level_value = 0;
    s.vorna_doll_arrangement_patch_level_value = 0;
    s.vorna_highjump_fixed_speed_x = 9.0f;
    s.gilmo_gelkovan_min_distance = 150;
    s.gilmo_gelkovan_max_distance = 750;
    // These gate hook groups that are never installed.
    s.vorna_doll_ambush_unset_flag = false;
    s.vorna_j2a_unset_flag_1 = false;
    s.vorna_j2a_unset_flag_2 = false;
    s.vorna_seeker_dolls_unset_flag = false;
    s.nadro_c_series_unset_flag = false;
}

void set_default_settings(BalanceSettings& settings) {
    set_key_defaults(system_option_keys(), settings);
    set_key_defaults(vorna_option_keys(), settings);
    set_key_defaults(character_option_keys(), settings);
    set_unkeyed_defaults(settings);
}

void fill_balance_settings(BalanceSettings& settings) {
    set_default_settings(settings);
    for (SettingsStep reader : kOptionReaders) reader(settings);
}

}  // namespace nextvesk
