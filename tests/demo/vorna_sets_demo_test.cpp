// Vorna's groups' options through the whole start-up: the shipped NextVesk.dat reads an init.lua
// that turns a group's options on, and the demo's --diff shows exactly the group's gated rows
// beside what a run with only a patch level writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

// Every host byte the start-up block changed, from the "--diff" lines tagged with it.
std::set<uint32_t> bytes_changed_at_start_up(const demo_test::DemoRun& run) {
    // Diff lines tagged with other steps are left out, so changes made elsewhere in start-up never
    // reach the comparisons.
    return demo_test::bytes_changed_by(run, "host start-up block");
}

// Both runs of one test share dir but each gets its own subfolder by name, so one run's copied
// examples and appended init.lua cannot leak into the other's.
demo_test::DemoRun run_with(const kr_test::TempFolder& dir, const std::string& name, const std::string& options) {
    fs::path folder = dir.host(name);
    fs::copy(fs::path(KR_SOURCE_DIR) / "examples", folder, fs::copy_options::recursive);
    fs::create_directories(folder / "config/data");
    std::ofstream(folder / "config/data/i.dat") << "1";  // the patch level's archive
    // Opened in append mode, so any init.lua the examples ship keeps its lines and the patch level
    // and options follow them; with empty options the run adds only the patch level.
    std::ofstream(folder / "config/init.lua", std::ios::app) << "set_config_option(\"vorna_patch_level\", \"i\")\n" << options;
    return demo_test::run_demo({"--diff", folder.string()});
}

using Rows = std::vector<std::pair<uint32_t, uint32_t>>;  // (site, length) of each store

// `options` turned on beside a patch level change exactly `rows` (and stop writing `given_way`).
void expect_demo_writes(const std::string& options, const Rows& rows, const std::set<uint32_t>& given_way) {
    // One temporary folder holds both runs, under the subfolders plain and set.
    kr_test::TempFolder dir;
    auto plain = run_with(dir, "plain", "");
    auto set = run_with(dir, "set", options);
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    ASSERT_EQ(set.exit_code, 0) << set.output;
    // gated lists every byte of every row: {0x524A65, 5} adds 0x524A65 through 0x524A69, and rows
    // that overlap simply merge in the set.
    std::set<uint32_t> gated;
    for (auto [site, length] : rows)
        for (uint32_t i = 0; i < length; ++i) gated.insert(site + i);
    const std::set<uint32_t> before = bytes_changed_at_start_up(plain), after = bytes_changed_at_start_up(set);
    // A byte the set run changes that plain also changes is accepted anywhere; only bytes new to
    // the set run must come from a row.
    for (uint32_t b : after)
        if (!before.count(b)) {
            EXPECT_TRUE(gated.count(b)) << std::hex << "a byte no row of the options writes: 0x" << b;
        }
    // Jumps, calls and addresses always differ from the host's bytes (a call's E8 may not).
    for (auto [site, length] : rows) {
        // Rows of one to three bytes are not required to show, so a store that leaves a byte as
        // the host had it cannot fail the test; their bytes still count as gated above.
        if (length < 4) continue;
        bool shown = false;
        // A row counts as shown only through a byte that is new in the set run, never through one
        // the plain run also changes.
        for (uint32_t i = 0; i < length; ++i) shown = shown || (after.count(site + i) && !before.count(site + i));
        EXPECT_TRUE(shown) << std::hex << "row not in the diff: 0x" << site;
    }
    // given_way names the bytes the options may take out of the plain run's diff; an empty set
    // means every plain change must remain.
    for (uint32_t b : before)
        if (!after.count(b)) {
            EXPECT_TRUE(given_way.count(b)) << std::hex << "no longer written: 0x" << b;
        }
}

TEST(VornaSetsDemo, DollSkillOptionsChangeExactlyTheirRows) {
    const char* options = R"(
set_config_option("vorna_seeker_wire_set_air_usable", true)
set_config_option("vorna_seeker_wire_enable_graze_tolerance", true)
set_config_option("vorna_seeker_wire_reverse_c_version", true)
set_config_option("vorna_doll_arrangement_persist_on_hit", 1)
set_config_option("vorna_doll_arrangement_b_sequential", true)
set_config_option("vorna_doll_arrangement_c_sequential", true)
set_config_option("vorna_1000_spear_dolls_cancelable_on_hit_c", true)
set_config_option("vorna_1000_spear_dolls_skillcard_air_c_version", true)
set_config_option("vorna_doll_archers_persist_on_hit", 2)
set_config_option("vorna_doll_placement_multiple_instances", true)
set_config_option("vorna_doll_placement_enable_236a", true)
set_config_option("vorna_returning_doll_reduce_startup_air", true)
set_config_option("vorna_returning_doll_persist_on_hit", 1)
set_config_option("vorna_volatile_doll_explode_on_contact", true)
set_config_option("vorna_volatile_doll_b_invincible", true)
set_config_option("vorna_volatile_doll_persist_on_hit", 2)
set_config_option("vorna_volatile_doll_stick_on_block", true)
set_config_option("vorna_volatile_doll_reduce_startup", 1)
set_config_option("vorna_doll_cremation_persist_on_hit", 1)
set_config_option("vorna_qev_multiple_instances", true)
set_config_option("vorna_qev_persist_on_hit", 1)
set_config_option("vorna_qev_persist_on_creation", 2)
)";
    // Short rows here, such as {0x52D19F, 1} and the 2-byte rows from 0x516670 on, are exempt from
    // the shown check but still permit changes at their bytes.
    const Rows rows = {
        {0x524A65, 5}, {0x525CC8, 5}, {0x519B73, 7}, {0x52D9D9, 9}, {0x52DA40, 5}, {0x52C518, 10},
        {0x518077, 4}, {0x5180E2, 4}, {0x51814F, 4}, {0x5185BF, 4}, {0x51862A, 4}, {0x518697, 4},
        {0x518350, 4}, {0x5183BD, 4}, {0x51842A, 4}, {0x51892C, 4}, {0x518999, 4}, {0x518A06, 4},
        {0x526861, 5}, {0x5268A8, 5}, {0x5265AD, 5}, {0x526633, 5}, {0x52651D, 5}, {0x526907, 5}, {0x5264E3, 5},
        {0x525DBC, 4}, {0x52D19F, 1}, {0x529DF2, 5}, {0x52A03E, 5}, {0x51582A, 4}, {0x515840, 4},
        {0x5254DA, 5}, {0x5253A9, 5}, {0x515C20, 1}, {0x515C2E, 1}, {0x52A2FC, 10}, {0x52AE28, 5},
        {0x53DB5F, 5}, {0x52ADFA, 1}, {0x52B1F4, 1}, {0x52AF66, 5},
        {0x516670, 2}, {0x516ACC, 2}, {0x516F05, 2}, {0x517340, 2}, {0x52B374, 1},
        {0x52B7C3, 4}, {0x52B8FE, 4}, {0x52BD1E, 4}, {0x52C11D, 4}, {0x52C20D, 4},
        {0x52B950, 1}, {0x52BD4D, 1}, {0x52BF38, 1}, {0x52C23C, 1}, {0x52B815, 1}, {0x52C14C, 1},
    };
    // Only the sticky level's immediate gives way, to the invincibility stub.
    expect_demo_writes(options, rows, {0x53DB6B});
}

// The six B-series switches are checked as one group; none of the plain run's changes may be
// dropped.
TEST(VornaSetsDemo, BSeriesOptionsChangeExactlyTheirRows) {
    const char* options = R"(
set_config_option("vorna_b_series_extend_jb_recovery", true)
set_config_option("vorna_b_series_enable_fast_5b", true)
set_config_option("vorna_b_series_enable_fast_jb", true)
set_config_option("vorna_b_series_disable_return_on_cancel", true)
set_config_option("vorna_b_series_jb_bullets_while_landing", true)
set_config_option("vorna_b_series_qel_bullet_pattern", true)
)";
    // Three of these rows are 31 bytes long; any one new byte in each is enough for the shown
    // check.
    const Rows rows = {{0x514559, 1}, {0x513FE4, 4}, {0x513FA7, 5}, {0x514410, 5}, {0x51479C, 5},
                       {0x528677, 2}, {0x528680, 2}, {0x528820, 5}, {0x5272E0, 31}, {0x528EFD, 31},
                       {0x528C16, 31}, {0x5286E0, 1}};
    expect_demo_writes(options, rows, {});
}

// The C-series set has a string-valued option beside the booleans; its rows include a 16-byte and
// a 34-byte stretch.
TEST(VornaSetsDemo, CSeriesOptionsChangeExactlyTheirRows) {
    const char* options = R"(
set_config_option("vorna_c_series_alt_5c", true)
set_config_option("vorna_c_series_bullet_colors", "durn")
set_config_option("vorna_c_series_fire_when_off_screen", true)
set_config_option("vorna_c_series_early_turn", true)
set_config_option("vorna_c_series_retain_on_win", true)
set_config_option("vorna_c_series_explode_on_contact", true)
set_config_option("vorna_c_series_retain_momentum", true)
set_config_option("vorna_c_series_land_cancel_delay", true)
set_config_option("vorna_c_series_auto_turn", true)
set_config_option("vorna_c_series_wall_bounce", true)
)";
    const Rows rows = {{0x526E18, 4}, {0x5299B8, 16}, {0x5293F7, 4}, {0x52940E, 4}, {0x529A3E, 4}, {0x5299F9, 4},
                       {0x529A16, 4}, {0x529A2D, 4}, {0x52920F, 5}, {0x5297A1, 5}, {0x52901E, 5}, {0x523986, 6},
                       {0x52398E, 6}, {0x52399A, 34}, {0x514FEC, 5}, {0x51521C, 5}, {0x5153EB, 5}, {0x529436, 5},
                       {0x52929B, 5}, {0x52907C, 5}};
    expect_demo_writes(options, rows, {});
}

// The direct 5B/j5B and their charges fill only handler-table entries; the alternative 6B/j6B
// also rewrites the sequences its inputs push.
TEST(VornaSetsDemo, BSeriesDirectShotAndAlternative6BOptionsChangeExactlyTheirRows) {
    const char* options = R"(
set_config_option("vorna_b_series_enable_direct_5b", true)
set_config_option("vorna_b_series_enable_direct_j5b", true)
set_config_option("vorna_b_series_enable_5b_charge", true)
set_config_option("vorna_b_series_enable_j5b_charge", true)
set_config_option("vorna_b_series_alt_6b_j6b", true)
)";
    // Every row is four bytes long, so each one must appear in the diff.
    const Rows rows = {{0x526A5C, 4}, {0x526A77, 4}, {0x526B6A, 4}, {0x526B85, 4}};
    expect_demo_writes(options, rows, {});
}

// Either move brings the B-series installer's rows; with both, 0x526B1B ends as j2B's sequence.
TEST(VornaSetsDemo, J2bAndJ8bOptionsChangeExactlyTheInstallersRows) {
    const char* options = R"(
set_config_option("vorna_b_series_enable_j2b", true)
set_config_option("vorna_b_series_enable_j8b", true)
)";
    // The diff holds only the final bytes, so 0x526B1B, which both options reach, is listed once
    // as a single 4-byte row.
    const Rows rows = {{0x527C2D, 5}, {0x527B4E, 5}, {0x526B1B, 4}, {0x5269EE, 5}};
    expect_demo_writes(options, rows, {});
}

}  // namespace
