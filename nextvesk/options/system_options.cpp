// The system_ and global_ option keys.
#include <string>

#include "nextvesk/options/option_getters.h"
#include "nextvesk/options/settings_readers.h"

namespace nextvesk {

void set_system_defaults(BalanceSettings& s) {
    s.system_movement_air_motion_min_height = 100.0f;
    s.system_airtech_set_counter_hit_level = 0;
    s.system_proration_main_scale = 1.0f;
    s.global_crushed_orb_regen_lv_1 = 5;
    s.global_crushed_orb_regen_lv_2 = 2;
    s.global_crushed_orb_regen_lv_3 = 3;
    s.global_crushed_orb_regen_lv_4 = 8;
    s.global_crushed_orb_regen_lv_5 = 10;
}

void read_system_options(BalanceSettings& s) {
    std::string counter_hit_level;
    get_string("system_airtech_set_counter_hit_level", counter_hit_level);

    get_bool("system_misc_alt_reigeki", s.system_misc_alt_reigeki);
    get_bool("system_movement_enable_airjump", s.system_movement_enable_airjump);
    get_bool("system_movement_disable_hard_landing", s.system_movement_disable_hard_landing);
    get_float("system_movement_air_motion_min_height", s.system_movement_air_motion_min_height);
    get_int("system_counter_hit_framestop", s.system_counter_hit_framestop);
    get_int("system_airtech_global_untech_increment", s.system_airtech_global_untech_increment);
    get_bool("system_movement_enable_dash_cancel", s.system_movement_enable_dash_cancel);
    get_bool("system_movement_disable_up_flight", s.system_movement_disable_up_flight);
    get_bool("system_proration_disable", s.system_proration_disable);
    get_bool("system_combo_limit_disable", s.system_combo_limit_disable);
    get_float("system_proration_main_scale", s.system_proration_main_scale);
    get_float("system_proration_difference_scale", s.system_proration_difference_scale);
    get_int("system_proration_increment", s.system_proration_increment);
    get_bool("system_combo_correction_disable", s.system_combo_correction_disable);
    get_bool("system_input_reader_enable_236_via_4136", s.system_input_reader_enable_236_via_4136);
    get_bool("system_misc_force_max_skill_level", s.system_misc_force_max_skill_level);
    get_bool("system_misc_conditional_framestop", s.system_misc_conditional_framestop);
    get_bool("system_misc_conditional_attack_stun", s.system_misc_conditional_attack_stun);
    get_bool("system_misc_border_disable_counter", s.system_misc_border_disable_counter);
    // Two keys share the weather field; the later one wins when both are given.
    get_bool("system_weather_disable", s.system_weather_disable);
    get_bool("system_weather_disable_timer_during_clear", s.system_weather_disable);
    get_bool("system_weather_river_mist_qel_mode", s.system_weather_river_mist_qel_mode);
    get_string("system_ui_window_title", s.system_ui_window_title);
    get_string("system_ui_window_title_append", s.system_ui_window_title_append);
    get_bool("system_misc_enable_spirit_usage_handler", s.system_misc_enable_spirit_usage_handler);
    get_bool("system_enable_universal_interceptor", s.system_enable_universal_interceptor);

    if (counter_hit_level == "normal")
        s.system_airtech_set_counter_hit_level = 0;
    else if (counter_hit_level == "dust_storm")
        s.system_airtech_set_counter_hit_level = 1;

    get_int("global_max_health", s.global_max_health);
    get_int_or("global_crushed_orb_regen_lv_1", s.global_crushed_orb_regen_lv_1, 5);
    get_int_or("global_crushed_orb_regen_lv_2", s.global_crushed_orb_regen_lv_2, 2);
    get_int_or("global_crushed_orb_regen_lv_3", s.global_crushed_orb_regen_lv_3, 3);
    get_int_or("global_crushed_orb_regen_lv_4", s.global_crushed_orb_regen_lv_4, 8);
    get_int_or("global_crushed_orb_regen_lv_5", s.global_crushed_orb_regen_lv_5, 10);
}

}  // namespace nextvesk
