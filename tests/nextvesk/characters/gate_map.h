#pragma once
// The byte map of one hook set gate by gate: with the set's gates all off only the always-written
// rows change, and each gate alone adds exactly its own rows.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../balance_byte_map.h"

namespace balance_test {

using Settings = nextvesk::BalanceSettings;

struct GateGroup {
    std::string name;
    std::function<void(Settings&)> turn_on;
    std::vector<uint32_t> sites;  // the gated rows this gate writes; none: the all-off case
};

// `gated_rows` gives every gated row as the current settings make it; `all_off` turns the set's
// gates off (and settles any other block's defaults that would write).
inline void expect_each_gate_alone(const std::vector<GateGroup>& groups, const std::function<void(Settings&)>& all_off,
                                   const std::function<std::vector<Expect>()>& gated_rows) {
    for (const GateGroup& g : groups) {
        SCOPED_TRACE(g.name);
        reset_balance_world();
        nextvesk::balance_settings.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
        all_off(nextvesk::balance_settings);
        if (g.turn_on) g.turn_on(nextvesk::balance_settings);
        std::vector<Expect> expected = always_written();
        size_t matched = 0;
        for (const Expect& x : gated_rows())
            if (std::find(g.sites.begin(), g.sites.end(), x.site) != g.sites.end()) {
                expected.push_back(x);
                ++matched;
            }
        ASSERT_GE(matched, g.sites.size()) << "a site of the group is not among the gated rows";
        nextvesk::install_balance_patches();
        expect_byte_map(expected);
    }
    reset_balance_world();
}

// The value an f32 operand at `operand` reads: runs the host's fld in front of it.
inline long double operand_reads(uint32_t operand) {
    auto r = run_from(operand - 2, operand + 4, {});
    EXPECT_TRUE(r.reached) << r.describe();
    return r.st0.value_or(-12345.0L);
}

}  // namespace balance_test
