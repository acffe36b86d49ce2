// The shipped library writes its balance hooks from the host's start-up block: with a script that
// enables a few of nillo's options, the host changes at exactly the rows those options and the
// ungated groups write.
#include <set>

#include "balance_byte_map.h"
#include "host/nextvesk_sites.h"
#include "sim/mod_loader.h"
#include "startup_test_support.h"

namespace {

using namespace nextvesk_test;

struct Range {
    uint32_t start, length;
};

// Ungated rows (pelvo's slot, the proration call, the air-motion height, air tech, the orb
// level-4 jump at its default, nillo's always-written group) and the rows of the two options; the
// other character sets' default writes come from their tests.
const Range kWritten[] = {
    {0x85C3A4, 4}, {0x47C84D, 5}, {0x48A40B, 4}, {0x48A4FB, 4}, {0x48A5AE, 4}, {0x47AE8B, 5}, {0x47AEA7, 5},
    {0x47AF34, 5}, {0x463B20, 5}, {0x78A119, 1}, {0x78D622, 7}, {0x78D554, 5}, {0x78D5F0, 4},
    {0x788DF2, 1},                  // nillo_c_series_j6c_high_priority
    {0x797BC7, 2}, {0x76BEE0, 5},   // nillo_simulator_mode
};

// The sets' default writes as the library's default settings make them.
std::vector<balance_test::Expect> character_defaults() {
    nextvesk::BalanceSettings saved = nextvesk::balance_settings;
    nextvesk::balance_settings = nextvesk::BalanceSettings{};
    nextvesk::set_default_settings(nextvesk::balance_settings);
    std::vector<balance_test::Expect> out = balance_test::character_default_writes();
    nextvesk::balance_settings = saved;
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

    std::vector<Range> written(std::begin(kWritten), std::end(kWritten));
    for (const balance_test::Expect& x : character_defaults()) written.push_back({x.site, x.length()});
    std::set<uint32_t> allowed;
    for (const Range& r : written)
        for (uint32_t i = 0; i < r.length; ++i) allowed.insert(r.start + i);
    std::set<uint32_t> changed;
    for (const auto& d : sim::host().diff())
        for (uint32_t i = 0; i < d.after.size(); ++i)
            if (d.before[i] != d.after[i]) changed.insert(d.address + i);
    for (const auto& d : before)
        for (uint32_t i = 0; i < d.after.size(); ++i) changed.erase(d.address + i);  // Initialize's own sites
    for (uint32_t a : changed) EXPECT_TRUE(allowed.count(a)) << std::hex << a;
    for (const Range& r : written) {
        bool touched = false;
        for (uint32_t i = 0; i < r.length; ++i) touched |= changed.count(r.start + i) > 0;
        EXPECT_TRUE(touched) << std::hex << r.start;
    }
    EXPECT_EQ(*host::at<uint16_t>(0x797BC7), 0x135);
    loader.shut_down();
    reset_simulation();
}

}  // namespace
