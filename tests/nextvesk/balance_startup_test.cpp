// The shipped library writes its balance hooks from the host's start-up block: with a script that
// enables a few of nillo's options, the host changes at exactly the rows those options and the
// ungated groups write.
#include <set>

#include "host/nextvesk_sites.h"
#include "sim/mod_loader.h"
#include "startup_test_support.h"

namespace {

using namespace nextvesk_test;

struct Range {
    uint32_t start, length;
};

// Ungated rows (pelvo's slot, the proration call, the air-motion height, air tech, the orb
// level-4 jump at its default, nillo's always-written group) and the rows of the two options.
const Range kWritten[] = {
    {0x85C3A4, 4}, {0x47C84D, 5}, {0x48A40B, 4}, {0x48A4FB, 4}, {0x48A5AE, 4}, {0x47AE8B, 5}, {0x47AEA7, 5},
    {0x47AF34, 5}, {0x463B20, 5}, {0x78A119, 1}, {0x78D622, 7}, {0x78D554, 5}, {0x78D5F0, 4},
    {0x59380B, 4}, {0x593A28, 4},                                                               // ostrel
    {0x66C3A9, 4}, {0x66C5D0, 4}, {0x66EDFE, 4}, {0x66EE0C, 4}, {0x66EE20, 4}, {0x66EF73, 4},   // opik
    {0x66EC9C, 4}, {0x66EF5F, 4}, {0x66EC7F, 5},
    {0x554EB5, 1}, {0x549BF9, 4}, {0x549F41, 4}, {0x54CF1A, 1}, {0x55E7DC, 5}, {0x55B84E, 1},   // korrish
    {0x54F07F, 1}, {0x5483F7, 4}, {0x548B2A, 4}, {0x548720, 4}, {0x5485B9, 4}, {0x548D2C, 4},
    {0x548E8A, 4}, {0x5491EA, 4}, {0x54EA03, 1}, {0x54EC46, 1},
    {0x4D6AC0, 1}, {0x4D6AFA, 5}, {0x4C4A94, 5},                                                // pelvo
    {0x7A0A13, 4}, {0x7A0C73, 4}, {0x7A0501, 2}, {0x7A0559, 4}, {0x7C2797, 5}, {0x7A796D, 5},   // kembo
    {0x7C27C2, 4},
    {0x4FDFB0, 5}, {0x4F2A0D, 1}, {0x4F315A, 1}, {0x4F3923, 1}, {0x4F4109, 1},                  // lumeri
    {0x788DF2, 1},                  // nillo_c_series_j6c_high_priority
    {0x797BC7, 2}, {0x76BEE0, 5},   // nillo_simulator_mode
};

TEST(BalanceStartup, NilloOptionsFromTheScriptChangeExactlyTheirRows) {
    reset_simulation();
    ModFolder folder(
        "set_config_option('nillo_simulator_mode', true)\n"
        "set_config_option('nillo_c_series_j6c_high_priority', true)\n");
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(folder.library()));
    auto before = sim::host().diff();
    ASSERT_TRUE(sim::run_host_startup().reached);

    std::set<uint32_t> allowed;
    for (const Range& r : kWritten)
        for (uint32_t i = 0; i < r.length; ++i) allowed.insert(r.start + i);
    std::set<uint32_t> changed;
    for (const auto& d : sim::host().diff())
        for (uint32_t i = 0; i < d.after.size(); ++i)
            if (d.before[i] != d.after[i]) changed.insert(d.address + i);
    for (const auto& d : before)
        for (uint32_t i = 0; i < d.after.size(); ++i) changed.erase(d.address + i);  // Initialize's own sites
    for (uint32_t a : changed) EXPECT_TRUE(allowed.count(a)) << std::hex << a;
    for (const Range& r : kWritten) {
        bool touched = false;
        for (uint32_t i = 0; i < r.length; ++i) touched |= changed.count(r.start + i) > 0;
        EXPECT_TRUE(touched) << std::hex << r.start;
    }
    EXPECT_EQ(*host::at<uint16_t>(0x797BC7), 0x135);
    loader.shut_down();
    reset_simulation();
}

}  // namespace
