#pragma once
// A hook set's byte map gate by gate: with the set's gates all off only its always-written rows
// are left, each gate alone adds exactly its own rows, and the installer writes what every
// registered set's rows say.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "balance_byte_map.h"

namespace balance_test {

using Settings = nextvesk::BalanceSettings;

struct GateGroup {
    std::string name;
    std::function<void(Settings&)> turn_on;
    std::vector<uint32_t> sites;  // the gated rows this gate writes; none: the all-off case
    std::vector<uint32_t> removed = {};  // rows written only while this gate is off
};

inline std::vector<uint32_t> sites_of(const std::vector<Expect>& rows) {
    std::vector<uint32_t> out;
    for (const Expect& x : rows) out.push_back(x.site);
    std::sort(out.begin(), out.end());
    return out;
}

// `writes` is the set's registered rows for given options; `all_off` turns the set's gates off.
inline void expect_each_gate_alone(SetWrites writes, const std::vector<GateGroup>& groups,
                                   const std::function<void(Settings&)>& all_off) {
    for (const GateGroup& g : groups) {
        SCOPED_TRACE(g.name);
        reset_balance_world();
        Settings& s = nextvesk::balance_settings;
        s.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
        all_off(s);
        std::vector<uint32_t> want = sites_of(writes(s));
        if (g.turn_on) g.turn_on(s);
        want.insert(want.end(), g.sites.begin(), g.sites.end());
        for (uint32_t site : g.removed) want.erase(std::find(want.begin(), want.end(), site));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sites_of(writes(s)), want);
        nextvesk::install_balance_patches();
        expect_byte_map(always_written());
    }
    reset_balance_world();
}

// The value an f32 operand at `operand` reads: runs the host's fld in front of it.
inline long double operand_reads(uint32_t operand) {
    auto r = run_from(operand - 2, operand + 4, {});
    EXPECT_TRUE(r.reached) << r.describe();
    return r.st0.value_or(-12345.0L);
}

inline std::vector<uint8_t> le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
inline std::vector<uint8_t> low8(int32_t v) { return {static_cast<uint8_t>(v)}; }
inline std::vector<uint8_t> nop_run(size_t n) { return std::vector<uint8_t>(n, 0x90); }
inline Expect host_jump(uint32_t site, uint32_t target) {
    std::vector<uint8_t> b = {0xE9};
    for (uint8_t x : le32(static_cast<int32_t>(target - (site + 5)))) b.push_back(x);
    return fixed(site, b);
}
// Adds `rows` when `gate` holds.
inline void group(std::vector<Expect>& out, bool gate, std::vector<Expect> rows) {
    if (gate) out.insert(out.end(), rows.begin(), rows.end());
}

}  // namespace balance_test
