// Jorvi's options turned on in an author's init.lua change, in the demo's --diff, exactly the host
// ranges of jorvi's gated rows, and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

// Only init.lua is replaced, and the example's own modstack.txt is kept, so both calls load the
// same libraries; each call uses its own scratch folder.
std::set<uint32_t> changed_with(const std::string& init_lua) {
    kr_test::TempFolder dir;
    fs::copy(fs::path(KR_SOURCE_DIR) / "examples", dir.host("mods"), fs::copy_options::recursive);
    dir.write("mods/config/init.lua", init_lua);
    auto run = demo_test::run_demo({"--diff", dir.host("mods").string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return demo_test::bytes_changed_by(run, "host start-up block");
}

// Builds one set_config_option call per pair, with the value pasted in as Lua source, so {"k",
// "true"} gives set_config_option("k", true) and {"k", "4.5"} a number.
std::string options(const std::vector<std::pair<const char*, const char*>>& keys) {
    std::string lua;
    for (auto [key, value] : keys) lua += std::string("set_config_option(\"") + key + "\", " + value + ")\n";
    return lua;
}

TEST(JorviDemoDiff, TurningJorvisOptionsOnChangesExactlyItsRows) {
    // The baseline sets the five numeric options to 0 and does not name the other ten keys that on
    // sets, so they keep the demo's defaults.
    const std::string off = options({{"jorvi_freezing_light_b_angle", "0"},
                                     {"jorvi_freeze_touch_me_b_spin_duration", "0"},
                                     {"jorvi_freeze_touch_me_c_spin_duration", "0"},
                                     {"jorvi_ice_charge_air_usable_level", "0"},
                                     {"jorvi_cold_sprinkler_speed", "0"}});
    const std::string on = options({{"jorvi_freezing_light_b_angle", "25"},
                                    {"jorvi_freeze_touch_me_b_spin_duration", "40"},
                                    {"jorvi_freeze_touch_me_c_spin_duration", "48"},
                                    {"jorvi_ice_charge_air_usable_level", "2"},
                                    {"jorvi_cold_sprinkler_speed", "4.5"},
                                    {"jorvi_c_series_6c_j6c_activation_delay", "12"},
                                    {"jorvi_frost_pillars_persist_on_hit", "2"},
                                    {"jorvi_freezing_light_multihit_delay", "7"},
                                    {"jorvi_c_series_j2c_recoil", "true"},
                                    {"jorvi_c_series_2c_j2c_damage_scaling", "true"},
                                    {"jorvi_freezing_light_enable_c_version", "true"},
                                    {"jorvi_freezing_light_enable_multihit", "true"},
                                    {"jorvi_ice_kick_manual_control", "true"},
                                    {"jorvi_icicle_sword_variable_hit_vector", "true"},
                                    {"jorvi_enable_bugfixes", "true"}});
    // Every gated row: its site and the length it writes.
    const std::pair<uint32_t, uint32_t> rows[] = {
        {0x6FFE54, 1}, {0x700168, 1}, {0x6E9606, 5}, {0x700D2D, 5}, {0x701A5D, 1}, {0x7021AB, 1}, {0x6FC428, 5},
        {0x6FCFE4, 4}, {0x6F584A, 1}, {0x6F584C, 1}, {0x6FADF5, 1}, {0x6FADF7, 1}, {0x6EAC71, 5}, {0x6EACD8, 5},
        {0x6EAEAD, 5}, {0x6EAF14, 5}, {0x713ED5, 5}, {0x702B95, 2}, {0x6EDAFE, 1}, {0x6EDF2B, 1}, {0x6EDD21, 1},
        {0x6EE171, 1}, {0x6FCB1D, 5}, {0x6FD2AF, 1}, {0x6FD1CF, 1}, {0x6EBD87, 5}, {0x6EC098, 5}, {0x6EEF7C, 5},
        {0x6EF295, 5}, {0x6EFF5A, 4}, {0x6EC0DD, 5}, {0x6F080D, 23}};
    // added holds the bytes that the jorvi options change and the baseline leaves alone.
    std::set<uint32_t> without = changed_with(off), with = changed_with(on);
    std::set<uint32_t> added;
    for (uint32_t a : with)
        if (!without.count(a)) added.insert(a);
    // The baseline's changes must all still happen with the options on, that is, without must be a
    // subset of with.
    for (uint32_t a : without) EXPECT_TRUE(with.count(a)) << std::hex << "0x" << a << " changed only with jorvi off";
    std::set<uint32_t> allowed;
    for (auto [site, length] : rows) {
        bool seen = false;
        // Marks every byte of the row as allowed and notes whether any of them is in added; e.g.
        // {0x6F080D, 23} allows 0x6F080D through 0x6F0823.
        for (uint32_t a = site; a < site + length; ++a) {
            allowed.insert(a);
            // Only added counts here, so a row whose bytes the baseline already changed is
            // reported as left as it was.
            seen = seen || added.count(a);
        }
        EXPECT_TRUE(seen) << std::hex << "row at 0x" << site << " left as it was";
    }
    // Any byte the options add outside the listed rows fails the test.
    for (uint32_t a : added) EXPECT_TRUE(allowed.count(a)) << std::hex << "0x" << a << " changed outside jorvi's rows";
}

}  // namespace
