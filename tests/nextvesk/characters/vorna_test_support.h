#pragma once
// Support for the tests of vorna's attack and special-move groups: the fixture that installs with
// a patch level and empty handler tables, the groups' options, the host records the bodies read,
// the check that each option alone writes its own rows, and the check that a stub left the host's
// registers and flags as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/player_fields.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"

namespace vorna_test {

using balance_test::HostObject;
using nextvesk::BalanceSettings;

// Every flag of the normal and air attack group.
inline void attack_options(BalanceSettings& s, bool on) {
    s.vorna_patch_level = "i2";
    s.vorna_dial_a_aaa_drop_fix = on;
    s.vorna_dial_a_enable_alt_5a = on;
    s.vorna_dial_a_enable_alt_4a = on;
    s.vorna_2a_enable_slide = on;
    s.vorna_3a_fix_spirit_drain = on;
    s.vorna_6a_enable_close_version = on;
    s.vorna_fja_enabled = on;
    s.vorna_j6a_instant_land_cancel = on;
    s.vorna_j6a_qel_height = on;
    s.vorna_simulator_mode = on;
    s.vorna_j2a_retain_momentum = on;
    s.vorna_j2a_alt_method = on;
    s.vorna_j8a_instant_land_cancel = on;
    s.vorna_dial_a_charge_motion_frame = on ? 7 : 0;
}

// Every flag and non-zero gate of the special-move group.
inline void special_move_options(BalanceSettings& s, bool on) {
    s.vorna_patch_level = "i2";
    s.vorna_futuristic_puppet_fast_explosion_cancel = on;
    s.vorna_futuristic_puppet_lifetime = on ? 480 : 0;
    s.vorna_futuristic_puppet_disable_initial_6a = on;
    s.vorna_seeker_dolls_set_eternal = on;
    s.vorna_seeker_dolls_hold_frames = on ? 45 : 0;
    s.vorna_artful_sacrifice_haste_1 = on;
    s.vorna_artful_sacrifice_haste_2 = on;
    s.vorna_trip_wire_air_recovery_fix = on;
    s.vorna_dolls_war_haste_1 = on;
    s.vorna_cutie_phalanx_duration_ground = on ? 200 : 0;
    s.vorna_dp_skill_1_enable = on;
}

class VornaHookTest : public balance_test::BalanceHookTest {
protected:
    void install() { nextvesk::install_balance_patches(); }
};

// A byte-map run of the vorna block alone with the options `set` gives: the other blocks' own
// options off (the orb jump's default would add a row of the system block).
inline void prepare_vorna_byte_map(void (*set)(BalanceSettings&, bool), bool on) {
    balance_test::reset_balance_world();
    set(nextvesk::balance_settings, on);
    nextvesk::balance_settings.global_crushed_orb_regen_lv_4 = 0;
}

// What the vorna block's shared steps write whenever it runs: the four dispatch jumps, the
// object-wrapper slot and the override slot.
inline std::vector<balance_test::Expect> vorna_block_writes() {
    namespace nb = nextvesk::balance;
    using balance_test::jump;
    using balance_test::pointer;
    return {jump(0x510582), jump(0x5235E4), jump(0x527291), jump(0x53CE8A),
            pointer(0x85C98C, reinterpret_cast<const void*>(&nb::dispatch_object_wrappers)),
            pointer(0x85CA1C, reinterpret_cast<const void*>(&nb::vorna_override_thunk))};
}

// Every write an installer run of the vorna block makes with the current settings.
inline std::vector<balance_test::Expect> vorna_run_writes() {
    std::vector<balance_test::Expect> out = balance_test::always_written();
    for (auto& x : vorna_block_writes()) out.push_back(x);
    return out;
}

// One option of a vorna group set alone, and the sites of the rows it adds to the group's own.
struct OptionAlone {
    void (*set)(BalanceSettings&);
    std::vector<uint32_t> sites;
};

// Each option alone: the group's expected writes are its sites plus the `ungated` ones, an
// installer run writes exactly those beside the block's shared writes, and `expect_entries` finds
// the group's handler entries as the settings gate them.
inline void expect_each_option_writes_its_rows(void (*group)(BalanceSettings&, bool),
                                               std::vector<balance_test::Expect> (*writes)(const BalanceSettings&),
                                               const std::vector<uint32_t>& ungated,
                                               const std::vector<OptionAlone>& options,
                                               void (*expect_entries)(const BalanceSettings&)) {
    BalanceSettings& settings = nextvesk::balance_settings;
    for (const OptionAlone& o : options) {
        SCOPED_TRACE(testing::Message() << std::hex << "gate of 0x" << (o.sites.empty() ? 0 : o.sites.front()));
        prepare_vorna_byte_map(group, false);
        o.set(settings);
        std::vector<uint32_t> sites, want = o.sites;
        for (const balance_test::Expect& x : writes(settings)) sites.push_back(x.site);
        want.insert(want.end(), ungated.begin(), ungated.end());
        std::sort(sites.begin(), sites.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sites, want);
        nextvesk::install_balance_patches();
        balance_test::expect_byte_map(vorna_run_writes());
        expect_entries(settings);
    }
    balance_test::reset_balance_world();
}

// A host record the bodies reach through a pointer field (frame record, hit record ...).
struct FrameRecord {
    alignas(8) uint8_t bytes[0x100] = {};
    uint32_t address() const { return balance_test::u32(bytes); }
    template <class T>
    T get(uint32_t offset) const {
        return host::read_field<T>(bytes, offset);
    }
    template <class T>
    void set(uint32_t offset, T value) {
        host::write_field<T>(bytes, offset, value);
    }
};

// The record at a player's +0x15C with its cancel level.
struct CancelRecord : FrameRecord {
    explicit CancelRecord(int16_t level) { set<int16_t>(host::offsets::cancel_level, level); }
};

// Every general register but esp, and the flags code can observe, as they went in.
inline void expect_registers_kept(const sim::SiteResult& r, const sim::Registers& in) {
    EXPECT_EQ(r.regs.eax, in.eax);
    EXPECT_EQ(r.regs.ecx, in.ecx);
    EXPECT_EQ(r.regs.edx, in.edx);
    EXPECT_EQ(r.regs.ebx, in.ebx);
    EXPECT_EQ(r.regs.ebp, in.ebp);
    EXPECT_EQ(r.regs.esi, in.esi);
    EXPECT_EQ(r.regs.edi, in.edi);
    EXPECT_EQ(r.flags(), in.eflags & sim::kObservableFlags);
}

}  // namespace vorna_test
