// The system_ and global_ option keys.
#include "nextvesk/options/option_keys.h"
#include "nextvesk/options/settings_readers.h"

namespace nextvesk {

namespace {

using S = BalanceSettings;

// "normal" selects 0 and "dust_storm" selects 1; any other text, or none, leaves the field as it
// was.
constexpr EnumText kCounterHitLevels[] = {{"normal", 0}, {"dust_storm", 1}};

// Record order. The counter-hit text is compared where it stands: no other key of this reader
// touches its field, so its place among the reads changes nothing.
constexpr OptionKey kSystemKeys[] = {
    flag("system_misc_alt_reigeki", &S::system_misc_alt_reigeki),
    flag("system_movement_enable_airjump", &S::system_movement_enable_airjump),
    flag("system_movement_disable_hard_landing", &S::system_movement_disable_hard_landing),
    float_key("system_movement_air_motion_min_height", &S::system_movement_air_motion_min_height, 100.0f),
    enumeration("system_airtech_set_counter_hit_level", &S::system_airtech_set_counter_hit_level, 0, kCounterHitLevels),
    int_key("system_counter_hit_framestop", &S::system_counter_hit_framestop, 0),
    int_key("system_airtech_global_untech_increment", &S::system_airtech_global_untech_increment, 0),
    flag("system_movement_enable_dash_cancel", &S::system_movement_enable_dash_cancel),
    flag("system_movement_disable_up_flight", &S::system_movement_disable_up_flight),
    flag("system_proration_disable", &S::system_proration_disable),
    flag("system_combo_limit_disable", &S::system_combo_limit_disable),
    float_key("system_proration_main_scale", &S::system_proration_main_scale, 1.0f),
    float_key("system_proration_difference_scale", &S::system_proration_difference_scale, 0.0f),
    int_key("system_proration_increment", &S::system_proration_increment, 0),
    flag("system_combo_correction_disable", &S::system_combo_correction_disable),
    flag("system_input_reader_enable_236_via_4136", &S::system_input_reader_enable_236_via_4136),
    flag("system_misc_force_max_skill_level", &S::system_misc_force_max_skill_level),
    flag("system_misc_conditional_framestop", &S::system_misc_conditional_framestop),
    flag("system_misc_conditional_attack_stun", &S::system_misc_conditional_attack_stun),
    flag("system_misc_border_disable_counter", &S::system_misc_border_disable_counter),
    // Two keys share the weather field; the later one wins when both are given.
    bool_key("system_weather_disable", &S::system_weather_disable, false),
    bool_key("system_weather_disable_timer_during_clear", &S::system_weather_disable, false),
    flag("system_weather_river_mist_qel_mode", &S::system_weather_river_mist_qel_mode),
    int_key("global_max_health", &S::global_max_health, 0),
    string_key("system_ui_window_title", &S::system_ui_window_title),
    string_key("system_ui_window_title_append", &S::system_ui_window_title_append),
    int_or("global_crushed_orb_regen_lv_1", &S::global_crushed_orb_regen_lv_1, 5),
    int_or("global_crushed_orb_regen_lv_2", &S::global_crushed_orb_regen_lv_2, 2),
    int_or("global_crushed_orb_regen_lv_3", &S::global_crushed_orb_regen_lv_3, 3),
    int_or("global_crushed_orb_regen_lv_4", &S::global_crushed_orb_regen_lv_4, 8),
    int_or("global_crushed_orb_regen_lv_5", &S::global_crushed_orb_regen_lv_5, 10),
    flag("system_misc_enable_spirit_usage_handler", &S::system_misc_enable_spirit_usage_handler),
    flag("system_enable_universal_interceptor", &S::system_enable_universal_interceptor),
};

}  // namespace

// The same table feeds set_key_defaults. Before read_system_options runs, the air-motion minimum
// height holds 100 and the main proration scale 1. The five orb-regen levels hold 5, 2, 3, 8 and
// 10. The difference scale and every int_key stay at zero, since zero defaults are skipped.
std::span<const OptionKey> system_option_keys() { return kSystemKeys; }

// Reads every row in table order; no row here has a rule. Rows built with flag, bool_key, int_key,
// float_key and string_key leave their fields untouched when the key is absent. The five int_or
// rows write their default again, so a missing orb-regen key gives 5, 2, 3, 8 or 10 even if the
// field changed since the defaults were set. A key given as text where a number is read yields 0.
void read_system_options(BalanceSettings& settings) { read_keys(kSystemKeys, settings); }

}  // namespace nextvesk
