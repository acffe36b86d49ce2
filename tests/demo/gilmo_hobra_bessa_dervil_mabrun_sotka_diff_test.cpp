// The shipped NextVesk.dat in the demo: an init.lua that turns gilmo's, hobra's, bessa's, dervil's,
// mabrun's and sotka's options on changes, in the host start-up block, exactly the rows those
// options gate, compared with a run that leaves them at their defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

// A span of host bytes that one gated row writes: it starts at site and runs for length bytes, so
// {0x5CD040, 5} covers 0x5CD040 through 0x5CD044.
struct Range {
    uint32_t site, length;
};

// Every row the options below open, with the length it writes.
const Range kGatedRows[] = {
    // gilmo
    {0x5CD040, 5}, {0x5CD218, 1}, {0x5DD8F9, 5}, {0x5CF4EC, 5}, {0x5DDAE2, 6}, {0x5DDAEA, 6}, {0x5DDAFA, 18},
    {0x5D1A24, 36}, {0x5D1D11, 36}, {0x5D1FB0, 36}, {0x5E2539, 5}, {0x5EBEED, 5}, {0x5E4C06, 5}, {0x5E0690, 5},
    {0x5DF0DD, 4}, {0x5DF9D3, 5}, {0x5D4DA8, 1}, {0x5D500C, 1},
    // hobra
    {0x5F2214, 5}, {0x60B7CC, 5}, {0x5F1537, 5}, {0x5F1951, 5}, {0x5F1AC7, 5}, {0x60C84A, 5}, {0x60C901, 1},
    {0x5EE748, 42}, {0x60F5C5, 5}, {0x5FFB9C, 2},
    // bessa
    {0x56E0DC, 4}, {0x56E1E7, 4}, {0x56E0ED, 4}, {0x56DFAA, 4}, {0x56D07E, 4}, {0x56D134, 4}, {0x56D1CA, 4},
    {0x56D971, 4}, {0x56D86B, 4}, {0x56D8B9, 4},
    // dervil
    {0x64780F, 5}, {0x65A68D, 2}, {0x65A69D, 5}, {0x65A6AB, 5}, {0x64C8A4, 4}, {0x64C9A4, 4}, {0x6632DA, 5},
    {0x647F19, 7}, {0x647F24, 13}, {0x64A92F, 5}, {0x6539DD, 5},
    // mabrun
    {0x6C34D8, 4}, {0x6C35E3, 4}, {0x6D1F0F, 5}, {0x6D1F1F, 5}, {0x6C3CE1, 4}, {0x6B5C6C, 7}, {0x6B5EC7, 7},
    {0x6C5947, 10}, {0x6C5960, 11}, {0x6B2BED, 1}, {0x6C67C8, 1},
    // sotka
    {0x72429C, 41}, {0x7242D1, 2}, {0x72446B, 28}, {0x724497, 2}, {0x724DA8, 5}, {0x72530E, 5},
};

// Becomes the folder's whole config/init.lua. It sets every key of the first list to true and
// every key of the last list to 1.5, and it sets the remaining options one by one, including one
// set to false.
const char kOptionsOn[] = R"(
for _, key in ipairs({
  "gilmo_j66_enable_turning", "gilmo_j44_enable_turning", "gilmo_j2a_enable_multihit",
  "gilmo_c_series_retain_momentum", "gilmo_c_series_disable_recoil", "gilmo_gelkovan_manual_control",
  "gilmo_manji_parasol_active_while_holding", "gilmo_ride_the_waves_enable_jc_version",
  "gilmo_butterfly_in_the_zen_temple_skillcard_c_version", "gilmo_butterfly_in_the_zen_temple_cancelable_on_hit",
  "hobra_dial_a_aaa_drop_fix", "hobra_2a_enable_chain", "hobra_2a_enable_charge", "hobra_da_split_second_hit",
  "hobra_j6a_disable_recoil", "hobra_c_series_enable_bounce", "hobra_spectre_dense_c_disable_armor",
  "hobra_gnome_thin_cancelable_if_wisp_hits",
  "dervil_6a_pull_in_on_block", "dervil_c_series_c_graze_resistance", "dervil_c_series_c_multiple_instances",
  "dervil_j6a_instant_land_cancel", "dervil_c_series_jc_land_cancel_delay", "dervil_bound_spirits_active_on_creation",
  "dervil_flow_of_the_river_remove_landing_recovery",
  "mabrun_b_series_disable_b_jb", "mabrun_sky_attack_enable_airdash", "mabrun_sword_of_fate_disable_catch_animation",
  "mabrun_guardian_keystones_infinite_graze_resistance",
  "sotka_fragrant_wave_reduce_startup", "sotka_colorful_rain_enable_c_movement",
}) do set_config_option(key, true) end
set_config_option("gilmo_eye_of_changes_multiple_c_instances", false)
set_config_option("gilmo_ride_the_waves_bigger_gap_at_level", 3)
set_config_option("hobra_c_series_explosion_delay", 40)
set_config_option("hobra_missing_purple_power_duration", 250)
set_config_option("mabrun_b_series_drill_hit_count", 3)
set_config_option("mabrun_guardian_keystones_setup_sp_delay", 20)
for _, key in ipairs({
  "bessa_highjump_speed_x", "bessa_highjump_speed_x_back", "bessa_highjump_speed_y_diag", "bessa_highjump_speed_y",
  "bessa_jump_speed_y", "bessa_jump_speed_x", "bessa_jump_speed_x_back", "bessa_backdash_speed", "bessa_backdash_accel",
}) do set_config_option(key, 1.5) end
set_config_option("bessa_backdash_initial_displacement", 40.0)
)";

// The host bytes the start-up block step changed.
std::set<uint32_t> startup_changes(const std::string& init_lua) {
    // Each call gets a fresh scratch folder with its own copy of examples/, so the default run and
    // the options-on run share no files.
    kr_test::TempFolder dir;
    fs::path folder = dir.host("mods");
    fs::copy(fs::path(KR_SOURCE_DIR) / "examples", folder, fs::copy_options::recursive);
    // The mod list is the same NextVesk.dat-only list in both calls, so the two runs differ only
    // in init.lua.
    dir.write("mods/modstack.txt", "NextVesk.dat\n");
    dir.write("mods/config/init.lua", init_lua);
    // With --diff the demo reports the host bytes each step changed, and bytes_changed_by picks
    // out those of the named step.
    auto run = demo_test::run_demo({"--diff", folder.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::set<uint32_t> changed = demo_test::bytes_changed_by(run, "host start-up block");
    // An empty set would let the subset checks below pass vacuously, so even the default run must
    // report changed bytes.
    EXPECT_FALSE(changed.empty()) << run.output;
    return changed;
}

// The test checks three things. Every byte the options add lies within a row. Every default byte
// the options drop also lies within a row. Every row has at least one changed byte with the
// options on.
TEST(HookSetDiff, TheSixSetsOptionsChangeExactlyTheirRows) {
    std::set<uint32_t> plain = startup_changes("");
    std::set<uint32_t> on = startup_changes(kOptionsOn);
    std::set<uint32_t> rows;
    // Expands each row into its addresses, e.g. {0x5DDAFA, 18} adds 0x5DDAFA through 0x5DDB0B.
    for (const Range& r : kGatedRows)
        for (uint32_t i = 0; i < r.length; ++i) rows.insert(r.site + i);
    for (uint32_t a : on)
        if (!plain.count(a)) {
            EXPECT_TRUE(rows.count(a)) << std::hex << "a byte outside the rows: 0x" << a;
        }
    for (uint32_t a : plain)
        if (!on.count(a)) {
            EXPECT_TRUE(rows.count(a)) << std::hex << "a default byte the options took away: 0x" << a;
        }
    for (const Range& r : kGatedRows) {
        bool touched = false;
        // Looks only at the options-on run, so a row counts as touched even when the default run
        // changes that byte too.
        for (uint32_t i = 0; i < r.length; ++i) touched |= on.count(r.site + i) > 0;
        EXPECT_TRUE(touched) << std::hex << "row 0x" << r.site << " unchanged";
    }
}

}  // namespace
