// The shipped library writes its balance hooks from the host's start-up block: with a script that
// enables a few of nillo's options, the host changes at exactly the rows those options, the
// ungated groups and every character set's rows at those options write.
#include <set>

#include "balance_byte_map.h"
#include "host/nextvesk_sites.h"
#include "nextvesk/options/settings_readers.h"
#include "sim/programs/mod_loader.h"
#include "startup_test_support.h"

namespace {

using namespace nextvesk_test;

// The rows the loaded library writes for the script's options: the shared rows, the orb level-4
// jump at its default, and every character set's rows for these options (nillo's always-written
// group and the rows of the two options). Only the sites count here: the pointers of the
// library's own copy differ from this program's.
std::vector<balance_test::Expect> written(const nextvesk::BalanceSettings& s) {
    std::vector<balance_test::Expect> out = balance_test::shared_writes();
    out.push_back(balance_test::jump(0x463B20));
    for (auto& x : balance_test::writes_of_sets(s)) out.push_back(x);
    return out;
}

TEST(BalanceStartup, NilloOptionsFromTheScriptChangeExactlyTheirRows) {
    reset_simulation();
    ModFolder folder(
        "set_config_option('nillo_simulator_mode', true)\n"
        "set_config_option('nillo_c_series_j6c_high_priority', true)\n");
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(folder.library()));
    auto before = sim::host().diff();
    ASSERT_TRUE(sim::run_host_startup().reached);

    nextvesk::BalanceSettings options{};
    nextvesk::set_default_settings(options);
    options.nillo_simulator_mode = true;
    options.nillo_c_series_j6c_high_priority = true;
    const std::vector<balance_test::Expect> expected = written(options);
    std::set<uint32_t> allowed;
    for (const auto& x : expected)
        for (uint32_t i = 0; i < x.length(); ++i) allowed.insert(x.site + i);
    std::set<uint32_t> changed;
    for (const auto& d : sim::host().diff())
        for (uint32_t i = 0; i < d.after.size(); ++i)
            if (d.before[i] != d.after[i]) changed.insert(d.address + i);
    for (const auto& d : before)
        for (uint32_t i = 0; i < d.after.size(); ++i) changed.erase(d.address + i);  // Initialize's own sites
    for (uint32_t a : changed) EXPECT_TRUE(allowed.count(a)) << std::hex << a;
    for (const auto& x : expected) {
        bool touched = false;
        for (uint32_t i = 0; i < x.length(); ++i) touched |= changed.count(x.site + i) > 0;
        EXPECT_TRUE(touched) << std::hex << x.site;
    }
    EXPECT_EQ(*host::at<uint16_t>(0x797BC7), 0x135);
    loader.shut_down();
    reset_simulation();
}

}  // namespace
