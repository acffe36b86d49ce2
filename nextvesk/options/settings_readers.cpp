#include "nextvesk/options/settings_readers.h"

namespace nextvesk {

namespace {

// The defaults of each block, in record order. The vorna and character blocks add theirs with
// their readers.
constexpr SettingsStep kBlockDefaults[] = {
    set_system_defaults,
    set_unkeyed_defaults,
};

// The readers after the defaults, in the order they must run: vorna (which also adds the
// patch-level archive), then the other characters' blocks, then the system keys last.
constexpr SettingsStep kOptionReaders[] = {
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
    for (SettingsStep step : kBlockDefaults) step(settings);
}

void fill_balance_settings(BalanceSettings& settings) {
    set_default_settings(settings);
    for (SettingsStep reader : kOptionReaders) reader(settings);
}

}  // namespace nextvesk
