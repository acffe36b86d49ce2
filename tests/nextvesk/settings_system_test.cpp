// The settings record filled from the system_ and global_ keys, through a real script run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "nextvesk/extra_archives.h"
#include "nextvesk/script/lua_environment.h"
#include "nextvesk/options/option_store.h"
#include "nextvesk/options/settings_readers.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_image.h"

namespace {

using nextvesk::BalanceSettings;

// Each case starts from a fresh simulated host, an empty option store and an empty archive list.
// All three persist across tests in this process, so a key or archive set by one case cannot reach
// the next.
class SystemSettings : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        nextvesk::option_store().clear();
        nextvesk::dat_file_list.clear();
    }

    // A zeroed record, as the module's own one is when the library is loaded.
    std::unique_ptr<BalanceSettings> run_script(const std::string& text) {
        // One file per process: ctest runs the cases side by side.
        std::string path = ::testing::TempDir() + "settings_system_init_" + std::to_string(::getpid()) + ".lua";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before run_init_script opens it.
        std::ofstream(path) << text;
        auto settings = std::make_unique<BalanceSettings>();
        nextvesk::run_init_script(path, *settings);
        // The settings are already filled by now, so the script file can go at once.
        std::remove(path.c_str());
        return settings;
    }
};

// Several defaults are not zero, for example a minimum air motion height of 100 and crushed orb
// regeneration of 5, 2, 3, 8 and 10 for levels 1 to 5. With an empty script these values come from
// the record alone.
TEST_F(SystemSettings, AnEmptyScriptLeavesEveryFieldAtItsDefault) {
    auto s = run_script("");
    EXPECT_FALSE(s->system_misc_alt_reigeki);
    EXPECT_EQ(s->system_movement_air_motion_min_height, 100.0f);
    EXPECT_EQ(s->system_airtech_set_counter_hit_level, 0);
    EXPECT_EQ(s->system_proration_main_scale, 1.0f);
    EXPECT_EQ(s->system_proration_difference_scale, 0.0f);
    EXPECT_FALSE(s->system_weather_disable);
    EXPECT_EQ(s->global_max_health, 0);
    EXPECT_EQ(s->system_ui_window_title, "");
    EXPECT_EQ(s->system_ui_window_title_append, "");
    EXPECT_EQ(s->global_crushed_orb_regen_lv_1, 5);
    EXPECT_EQ(s->global_crushed_orb_regen_lv_2, 2);
    EXPECT_EQ(s->global_crushed_orb_regen_lv_3, 3);
    EXPECT_EQ(s->global_crushed_orb_regen_lv_4, 8);
    EXPECT_EQ(s->global_crushed_orb_regen_lv_5, 10);
    // Fields that no key sets.
    EXPECT_EQ(s->vorna_highjump_fixed_speed_x, 9.0f);
    EXPECT_EQ(s->gilmo_gelkovan_min_distance, 150);
    EXPECT_EQ(s->gilmo_gelkovan_max_distance, 750);
    EXPECT_EQ(s->vorna_c_series_patch_level_value, 0);
    EXPECT_FALSE(s->nadro_c_series_unset_flag);
    // An empty script asks for no extra archive.
    EXPECT_TRUE(nextvesk::dat_file_list.empty());
}

// The script's flag list ends with the clear-timer weather key, which writes
// system_weather_disable. That is why the pointer list below names that field in its place.
TEST_F(SystemSettings, EveryKeyReachesItsField) {
    auto s = run_script(R"(
        local flags = {'system_misc_alt_reigeki', 'system_movement_enable_airjump',
          'system_movement_disable_hard_landing', 'system_movement_enable_dash_cancel',
          'system_movement_disable_up_flight', 'system_proration_disable', 'system_combo_limit_disable',
          'system_combo_correction_disable', 'system_input_reader_enable_236_via_4136',
          'system_misc_force_max_skill_level', 'system_misc_conditional_framestop',
          'system_misc_conditional_attack_stun', 'system_misc_border_disable_counter',
          'system_weather_river_mist_qel_mode', 'system_misc_enable_spirit_usage_handler',
          'system_enable_universal_interceptor', 'system_weather_disable_timer_during_clear'}
        for _, k in ipairs(flags) do set_config_option(k, true) end
        set_config_option('system_movement_air_motion_min_height', 80.5)
        set_config_option('system_airtech_set_counter_hit_level', 'dust_storm')
        set_config_option('system_counter_hit_framestop', 4)
        set_config_option('system_airtech_global_untech_increment', -3)
        set_config_option('system_proration_main_scale', 0.75)
        set_config_option('system_proration_difference_scale', '0.25')
        set_config_option('system_proration_increment', 7)
        set_config_option('global_max_health', 1e10)
        set_config_option('system_ui_window_title', 'Title')
        set_config_option('system_ui_window_title_append', ' +')
        for i = 1, 5 do set_config_option('global_crushed_orb_regen_lv_' .. i, i * 11) end
    )");
    const bool* flags[] = {&s->system_misc_alt_reigeki, &s->system_movement_enable_airjump,
                           &s->system_movement_disable_hard_landing, &s->system_movement_enable_dash_cancel,
                           &s->system_movement_disable_up_flight, &s->system_proration_disable,
                           &s->system_combo_limit_disable, &s->system_combo_correction_disable,
                           &s->system_input_reader_enable_236_via_4136, &s->system_misc_force_max_skill_level,
                           &s->system_misc_conditional_framestop, &s->system_misc_conditional_attack_stun,
                           &s->system_misc_border_disable_counter, &s->system_weather_disable,
                           &s->system_weather_river_mist_qel_mode, &s->system_misc_enable_spirit_usage_handler,
                           &s->system_enable_universal_interceptor};
    // The message is the field's byte offset within the record, which identifies the flag that
    // failed.
    for (const bool* f : flags) EXPECT_TRUE(*f) << f - reinterpret_cast<const bool*>(s.get());
    EXPECT_EQ(s->system_movement_air_motion_min_height, 80.5f);
    // The text 'dust_storm' selects level 1.
    EXPECT_EQ(s->system_airtech_set_counter_hit_level, 1);
    EXPECT_EQ(s->system_counter_hit_framestop, 4);
    EXPECT_EQ(s->system_airtech_global_untech_increment, -3);
    EXPECT_EQ(s->system_proration_main_scale, 0.75f);
    // A numeric text is read as its number, so '0.25' gives 0.25.
    EXPECT_EQ(s->system_proration_difference_scale, 0.25f);
    EXPECT_EQ(s->system_proration_increment, 7);
    // 1e10 is above 2147483647, the largest int32 value, so it reads as -2147483648.
    EXPECT_EQ(s->global_max_health, INT32_MIN);  // out of the 32-bit range
    EXPECT_EQ(s->system_ui_window_title, "Title");
    EXPECT_EQ(s->system_ui_window_title_append, " +");
    // Level i is set to i * 11, so level 1 gets 11 and level 5 gets 55.
    EXPECT_EQ(s->global_crushed_orb_regen_lv_1, 11);
    EXPECT_EQ(s->global_crushed_orb_regen_lv_5, 55);
}

// Only the exact lowercase texts map to a level. A case change, a trailing space, a number or a
// boolean each leave 0.
TEST_F(SystemSettings, CounterHitLevelMatchesItsTwoTextsExactly) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {{"'normal'", 0},    {"'dust_storm'", 1}, {"'Dust_Storm'", 0},
                 {"'dust_storm '", 0}, {"1", 0},           {"true", 0}};
    for (const Case& c : cases) {
        // The store is global and outlives each run. Without clearing it, the previous case's
        // value would still be read.
        nextvesk::option_store().clear();
        auto s = run_script(std::string("set_config_option('system_airtech_set_counter_hit_level', ") + c.value + ")");
        EXPECT_EQ(s->system_airtech_set_counter_hit_level, c.expected) << c.value;
    }
    // "normal" after a record that held 1 sets it back to 0.
    nextvesk::option_store().clear();
    auto s = std::make_unique<BalanceSettings>();
    s->system_airtech_set_counter_hit_level = 1;
    // Storing the text and reading the system keys directly skips the script. The record can
    // therefore start at 1, which shows that 'normal' writes 0 rather than leaving the field
    // alone.
    nextvesk::store_text_option("system_airtech_set_counter_hit_level", "normal");
    nextvesk::read_system_options(*s);
    EXPECT_EQ(s->system_airtech_set_counter_hit_level, 0);
}

// In each two-key case the clear-timer key is set second, and its value is the expected result.
TEST_F(SystemSettings, TheTwoWeatherKeysShareOneFieldAndTheLaterWins) {
    struct Case {
        const char* script;
        bool expected;
    } cases[] = {
        {"set_config_option('system_weather_disable', true)", true},
        {"set_config_option('system_weather_disable', true) "
         "set_config_option('system_weather_disable_timer_during_clear', false)",
         false},
        {"set_config_option('system_weather_disable', false) "
         "set_config_option('system_weather_disable_timer_during_clear', true)",
         true},
        {"set_config_option('system_weather_disable_timer_during_clear', true)", true},
    };
    for (const Case& c : cases) {
        nextvesk::option_store().clear();
        EXPECT_EQ(run_script(c.script)->system_weather_disable, c.expected) << c.script;
    }
}

// A zero is stored as a value, not taken as unset. A misspelt key, or a key that differs only in
// case, reaches no field.
TEST_F(SystemSettings, ZeroIsAValueAndUnknownKeysChangeNothing) {
    auto s = run_script("set_config_option('global_crushed_orb_regen_lv_1', 0)\n"
                        "set_config_option('global_max_helth', 99)\n"
                        "set_config_option('System_misc_alt_reigeki', true)\n");
    EXPECT_EQ(s->global_crushed_orb_regen_lv_1, 0);
    EXPECT_EQ(s->global_crushed_orb_regen_lv_2, 2);
    EXPECT_EQ(s->global_max_health, 0);
    EXPECT_FALSE(s->system_misc_alt_reigeki);
    // The misspelt key is still kept in the store, so it can be found by name.
    EXPECT_NE(nextvesk::find_option("global_max_helth"), nullptr);
}

}  // namespace
