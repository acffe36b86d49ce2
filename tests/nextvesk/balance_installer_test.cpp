// The balance installer's frame and byte map: which host bytes it writes under each gate, that
// nothing else changes, and that the host ranges keep their protections.
#include <functional>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/image.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/system_hooks.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;

// Opens every gate the installer reads, each to a value that writes its rows. Any non-empty patch
// level opens the vorna block, and the sp-dolls, 6B and spirit-handler gates write nothing without
// that block.
void all_gates_on(BalanceSettings& s) {
    s.vorna_patch_level = "i";
    s.vorna_sp_dolls_c_fire_support = true;
    s.vorna_b_series_alt_6b_j6b = true;
    s.vorna_b_series_enable_j2b = true;  // reaches the B-series installer too
    s.system_misc_enable_spirit_usage_handler = true;
    s.system_misc_alt_reigeki = true;
    s.system_movement_disable_hard_landing = true;
    s.system_counter_hit_framestop = 6;
    s.system_combo_correction_disable = true;
    s.system_movement_enable_dash_cancel = true;
    s.system_movement_enable_airjump = true;
    s.system_input_reader_enable_236_via_4136 = true;
    s.system_misc_force_max_skill_level = true;
    s.system_misc_conditional_framestop = true;
    s.system_misc_border_disable_counter = true;
    s.system_weather_disable = true;
    s.system_movement_disable_up_flight = true;
    s.global_max_health = 12000;
    // Only 7 survives from 0x107, and 7 is the byte the map expects at 0x463AF6.
    s.global_crushed_orb_regen_lv_1 = 0x107;  // the low byte is written
    s.global_crushed_orb_regen_lv_2 = 6;
    s.global_crushed_orb_regen_lv_3 = 9;
    s.global_crushed_orb_regen_lv_4 = 8;
    s.global_crushed_orb_regen_lv_5 = 11;
    s.system_enable_universal_interceptor = true;
}

// Only the orb levels are zeroed here, because the defaults set by reset_balance_world already
// leave every other gate closed. This therefore has to run after a reset.
void all_gates_off(BalanceSettings& s) {
    s.global_crushed_orb_regen_lv_1 = 0;
    s.global_crushed_orb_regen_lv_2 = 0;
    s.global_crushed_orb_regen_lv_3 = 0;
    s.global_crushed_orb_regen_lv_4 = 0;
    s.global_crushed_orb_regen_lv_5 = 0;
}

// The exact map with every gate on: each gate's rows from EachGateWritesItsOwnRows plus the
// ungated rows. For example, 12000 is 0x2EE0, so the max-health row is E0 2E 00 00 in
// little-endian order; orb level 4 is written as a jump, not as a byte.
std::vector<Expect> written_with_every_gate() {
    std::vector<Expect> e = {
        jump(0x510582), jump(0x5235E4), jump(0x527291), jump(0x53CE8A),
        pointer(0x85C98C, reinterpret_cast<const void*>(&nb::dispatch_object_wrappers)),
        pointer(0x85CA1C, reinterpret_cast<const void*>(&nb::vorna_override_thunk)),
        fixed(0x5298C1, std::vector<uint8_t>(13, 0x90)), jump(0x5298AF),
        jump(0x47A9E2),
        jump(0x48A70B), jump(0x464930), jump(0x47AE46),
        pointer(0x464054, &nb::combo_correction), pointer(0x464088, &nb::combo_correction),
        pointer(0x464098, &nb::combo_correction),
        jump(0x48A281), jump(0x487AB3),
        fixed(0x4871B5, {1, 0, 0, 0}), fixed(0x4889ED, {1}),
        jump(0x47C204), jump(0x47C4A6), jump(0x487FF8),
        fixed(0x482428, {0x90, 0x90, 0x90, 0x90}), jump(0x4796A1), jump(0x48A64D),
        fixed(0x46BCA5, {0xE0, 0x2E, 0, 0}),
        fixed(0x463AF6, {7}), fixed(0x463B0B, {6}), fixed(0x463B19, {9}), jump(0x463B20), fixed(0x463B33, {11}),
    };
    for (const Expect& x : always_written()) e.push_back(x);
    return e;
}

// TearDown disarms both failure injectors before resetting, so that a case which stops early
// cannot leave VirtualProtect or stub assembly failing for the next test.
class BalanceInstaller : public ::testing::Test {
protected:
    void SetUp() override { reset_balance_world(); }
    void TearDown() override {
        kr::winsim::set_virtual_protect_failure({});
        nb::set_stub_failure({});
        reset_balance_world();
    }
};

// One run must change exactly the listed bytes, give every range its protection back, fill wrapper
// slots 831 and 834, record both host vtables, keep the slot's old word, and show the interceptor
// notice once.
TEST_F(BalanceInstaller, WithEveryGateOnWritesEveryRowAndNothingElse) {
    all_gates_on(balance_settings);
    auto before = protections();
    nextvesk::install_balance_patches();
    expect_byte_map(written_with_every_gate());
    EXPECT_EQ(protections(), before);
    EXPECT_EQ(nb::object_wrappers[834], &nb::sp_wrapper_csp);
    EXPECT_EQ(nb::object_wrappers[831], &nb::sp_wrapper_6b);
    EXPECT_EQ(nb::vorna_wrappers.host_vtable, 0x85C9F4u);
    EXPECT_EQ(nb::pelvo_wrappers.host_vtable, 0x85C37Cu);
    // The saved word is the slot's pristine bytes assembled low byte first. So the installer must
    // read the slot before it points the slot at dispatch_object_wrappers.
    EXPECT_EQ(nb::object_wrappers_saved, sim::host().pristine(0x85C98C) | sim::host().pristine(0x85C98D) << 8 |
                                             sim::host().pristine(0x85C98E) << 16 | sim::host().pristine(0x85C98F) << 24);
    ASSERT_EQ(kr::winsim::message_boxes().size(), 1u);
    EXPECT_EQ(kr::winsim::message_boxes()[0].text, "Universal interceptor enabled");
    EXPECT_EQ(kr::winsim::message_boxes()[0].caption, "Debug");
    EXPECT_EQ(kr::winsim::message_boxes()[0].type, static_cast<UINT>(MB_OK));
    // Every table the installer reaches is sound: no row left out for a fault of its own.
    EXPECT_EQ(nb::install_faults(), std::vector<std::string>{});
    // reset_balance_world clears the handler tables but not object_wrappers. The test empties it
    // itself so that later tests do not find slots 831 and 834 already set.
    nb::object_wrappers = {};
}

// The streamed text prints an unexpected box's message, and it reads index 0 only when a box
// exists.
TEST_F(BalanceInstaller, WithEveryGateOffWritesOnlyTheUngatedRows) {
    all_gates_off(balance_settings);
    auto before = protections();
    nextvesk::install_balance_patches();
    expect_byte_map(always_written());
    EXPECT_EQ(protections(), before);
    EXPECT_TRUE(kr::winsim::message_boxes().empty()) << (kr::winsim::message_boxes().empty() ? "" : kr::winsim::message_boxes()[0].text);
}

// Each gate by itself: its rows are written and no others, so a row under another row's option
// shows here even where the all-on and all-off runs agree.
TEST_F(BalanceInstaller, EachGateWritesItsOwnRows) {
    using Set = std::function<void(BalanceSettings&)>;
    // Wraps a gate setter so that it also sets the patch level. A null setter yields the patch
    // level alone, which is the first case.
    auto vorna = [](Set more) {
        return Set([more](BalanceSettings& s) {
            s.vorna_patch_level = "i";
            if (more) more(s);
        });
    };
    // The rows that any non-empty patch level writes: four jumps and the two pointer slots.
    const std::vector<Expect> vorna_sites = {
        jump(0x510582), jump(0x5235E4), jump(0x527291), jump(0x53CE8A),
        pointer(0x85C98C, reinterpret_cast<const void*>(&nb::dispatch_object_wrappers)),
        pointer(0x85CA1C, reinterpret_cast<const void*>(&nb::vorna_override_thunk)),
    };
    // Takes the gate's own rows by value and appends the vorna rows, so each vorna case lists only
    // what its gate adds.
    auto with_vorna = [&vorna_sites](std::vector<Expect> more) {
        more.insert(more.end(), vorna_sites.begin(), vorna_sites.end());
        return more;
    };
    // entry_831 and entry_834 are the expected object_wrappers slots after the run; notice says
    // whether exactly one message box is expected instead of none.
    struct Case {
        const char* gate;
        Set set;
        std::vector<Expect> sites;
        const void* entry_831 = nullptr;
        const void* entry_834 = nullptr;
        bool notice = false;
    };
    // The 6B gate adds no byte and shows only in slot 831, and the interceptor gate shows only as
    // a message box. Orb level 1 is set straight to 7 here rather than to 0x107.
    const Case cases[] = {
        {"vorna_patch_level", vorna(nullptr), vorna_sites},
        {"vorna_sp_dolls_c_fire_support", vorna([](BalanceSettings& s) { s.vorna_sp_dolls_c_fire_support = true; }),
         with_vorna({fixed(0x5298C1, std::vector<uint8_t>(13, 0x90)), jump(0x5298AF)}), nullptr, &nb::sp_wrapper_csp},
        {"vorna_b_series_alt_6b_j6b", vorna([](BalanceSettings& s) { s.vorna_b_series_alt_6b_j6b = true; }), vorna_sites,
         &nb::sp_wrapper_6b},
        {"system_misc_enable_spirit_usage_handler",
         vorna([](BalanceSettings& s) { s.system_misc_enable_spirit_usage_handler = true; }), with_vorna({jump(0x47A9E2)})},
        {"system_misc_alt_reigeki", [](BalanceSettings& s) { s.system_misc_alt_reigeki = true; }, {jump(0x48A70B)}},
        {"system_movement_disable_hard_landing", [](BalanceSettings& s) { s.system_movement_disable_hard_landing = true; },
         {jump(0x464930)}},
        {"system_counter_hit_framestop", [](BalanceSettings& s) { s.system_counter_hit_framestop = 6; }, {jump(0x47AE46)}},
        {"system_combo_correction_disable", [](BalanceSettings& s) { s.system_combo_correction_disable = true; },
         {pointer(0x464054, &nb::combo_correction), pointer(0x464088, &nb::combo_correction),
          pointer(0x464098, &nb::combo_correction)}},
        {"system_movement_enable_dash_cancel", [](BalanceSettings& s) { s.system_movement_enable_dash_cancel = true; },
         {jump(0x48A281)}},
        {"system_movement_enable_airjump", [](BalanceSettings& s) { s.system_movement_enable_airjump = true; },
         {jump(0x487AB3)}},
        {"system_input_reader_enable_236_via_4136",
         [](BalanceSettings& s) { s.system_input_reader_enable_236_via_4136 = true; }, {fixed(0x4871B5, {1, 0, 0, 0})}},
        {"system_misc_force_max_skill_level", [](BalanceSettings& s) { s.system_misc_force_max_skill_level = true; },
         {fixed(0x4889ED, {1})}},
        {"system_misc_conditional_framestop", [](BalanceSettings& s) { s.system_misc_conditional_framestop = true; },
         {jump(0x47C204), jump(0x47C4A6)}},
        {"system_misc_border_disable_counter", [](BalanceSettings& s) { s.system_misc_border_disable_counter = true; },
         {jump(0x487FF8)}},
        {"system_weather_disable", [](BalanceSettings& s) { s.system_weather_disable = true; },
         {fixed(0x482428, {0x90, 0x90, 0x90, 0x90}), jump(0x4796A1)}},
        {"system_movement_disable_up_flight", [](BalanceSettings& s) { s.system_movement_disable_up_flight = true; },
         {jump(0x48A64D)}},
        {"global_max_health", [](BalanceSettings& s) { s.global_max_health = 12000; }, {fixed(0x46BCA5, {0xE0, 0x2E, 0, 0})}},
        {"global_crushed_orb_regen_lv_1", [](BalanceSettings& s) { s.global_crushed_orb_regen_lv_1 = 7; }, {fixed(0x463AF6, {7})}},
        {"global_crushed_orb_regen_lv_2", [](BalanceSettings& s) { s.global_crushed_orb_regen_lv_2 = 6; }, {fixed(0x463B0B, {6})}},
        {"global_crushed_orb_regen_lv_3", [](BalanceSettings& s) { s.global_crushed_orb_regen_lv_3 = 9; }, {fixed(0x463B19, {9})}},
        {"global_crushed_orb_regen_lv_4", [](BalanceSettings& s) { s.global_crushed_orb_regen_lv_4 = 8; }, {jump(0x463B20)}},
        {"global_crushed_orb_regen_lv_5", [](BalanceSettings& s) { s.global_crushed_orb_regen_lv_5 = 11; }, {fixed(0x463B33, {11})}},
        {"system_enable_universal_interceptor", [](BalanceSettings& s) { s.system_enable_universal_interceptor = true; }, {},
         nullptr, nullptr, true},
    };
    // Each case rebuilds the world, empties the wrappers, closes every gate and opens one. Any row
    // written under another gate then shows up as an extra byte in the map.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gate);
        reset_balance_world();
        nb::object_wrappers = {};
        all_gates_off(balance_settings);
        c.set(balance_settings);
        nextvesk::install_balance_patches();
        std::vector<Expect> expected = always_written();
        expected.insert(expected.end(), c.sites.begin(), c.sites.end());
        expect_byte_map(expected);
        EXPECT_EQ(nb::object_wrappers[831], c.entry_831);
        EXPECT_EQ(nb::object_wrappers[834], c.entry_834);
        EXPECT_EQ(kr::winsim::message_boxes().size(), c.notice ? 1u : 0u);
    }
    nb::object_wrappers = {};
}

// No patch level: the vorna block is skipped whole, the spirit handler with it; the later blocks
// are written as ever.
TEST_F(BalanceInstaller, EmptyPatchLevelLeavesEveryVornaSite) {
    // Clearing the patch level after all_gates_on leaves every other gate open. This tests that
    // only the vorna block and the spirit handler depend on the patch level.
    all_gates_on(balance_settings);
    balance_settings.vorna_patch_level.clear();
    nextvesk::install_balance_patches();
    // Compares the first four bytes at each vorna-side site with the pristine image, so no part of
    // a jump opcode or a pointer slot may change.
    for (uint32_t site : {0x510582u, 0x5235E4u, 0x527291u, 0x53CE8Au, 0x85C98Cu, 0x85CA1Cu, 0x47A9E2u, 0x5298AFu, 0x5298C1u})
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(hook::read_bytes(site + i, 1)[0], sim::host().pristine(site + i)) << std::hex << site;
        }
    // The later blocks still write: the alt-reigeki site now starts with E9, and pelvo's slot at
    // 0x85C3A4 holds pelvo_override_thunk without any patch level.
    EXPECT_EQ(hook::read_bytes(0x48A70B, 1)[0], 0xE9);
    EXPECT_EQ(read32(0x85C3A4), u32(reinterpret_cast<const void*>(&nb::pelvo_override_thunk)));
    EXPECT_EQ(nb::object_wrappers[834], nullptr);
}

// Zero means off for both options: the host's word and the host's bytes stay in place. A second
// install in the same world with a health of 1 writes 1, so small nonzero values are honoured.
TEST_F(BalanceInstaller, ZeroMaxHealthAndZeroOrbLevelFourKeepTheHostCode) {
    balance_settings.global_max_health = 0;
    balance_settings.global_crushed_orb_regen_lv_4 = 0;
    nextvesk::install_balance_patches();
    EXPECT_EQ(read32(0x46BCA5), 0xA0A0A0A0u) << "the host's own value";
    EXPECT_NE(hook::read_bytes(0x463B20, 1)[0], 0xE9);
    balance_settings.global_max_health = 1;
    nextvesk::install_balance_patches();
    EXPECT_EQ(read32(0x46BCA5), 1u);
}

// Code, data, read-only data opened in this order, and given back in the same order.
TEST_F(BalanceInstaller, OpensAndRestoresTheRangesInTheirOrder) {
    // Records every VirtualProtect call that lands in one of the three ranges. A request for
    // PAGE_EXECUTE_READWRITE counts as opening the range; any other protection counts as giving it
    // back.
    std::vector<std::pair<uint32_t, bool>> seen;  // (range start, opening)
    kr::winsim::set_virtual_protect_failure([&seen](const void* address, SIZE_T, DWORD protect) {
        for (const host::ImageRange& r : {host::kCode, host::kData, host::kReadOnlyData})
            if (r.contains(u32(address))) seen.emplace_back(r.start, protect == PAGE_EXECUTE_READWRITE);
        // Returning false lets every call succeed, so the callback only observes.
        return false;
    });
    nextvesk::install_balance_patches();
    kr::winsim::set_virtual_protect_failure({});
    // Repeated calls on the same range in a row count once, so only the order between ranges is
    // compared.
    std::vector<std::pair<uint32_t, bool>> order;  // consecutive calls on one range count once
    for (const auto& call : seen)
        if (order.empty() || order.back() != call) order.push_back(call);
    // All three ranges must be opened before any of them is given back, and both passes keep the
    // order code, data, read-only data.
    const std::vector<std::pair<uint32_t, bool>> expected = {
        {host::kCode.start, true},  {host::kData.start, true},  {host::kReadOnlyData.start, true},
        {host::kCode.start, false}, {host::kData.start, false}, {host::kReadOnlyData.start, false},
    };
    EXPECT_EQ(order, expected);
}

// A range that cannot be opened: a message, no byte written, every protection as before.
TEST_F(BalanceInstaller, FailedUnprotectShowsAMessageAndWritesNothing) {
    all_gates_on(balance_settings);
    // Only the opening call on `failing` fails. A later range therefore never opens, and an
    // earlier one must still be given back for the protections to match `before`.
    for (uint32_t failing : {host::kCode.start, host::kData.start, host::kReadOnlyData.start}) {
        SCOPED_TRACE(testing::Message() << std::hex << failing);
        reset_balance_world();
        // reset_balance_world restores the default settings, so the gates are switched on again
        // after each reset.
        all_gates_on(balance_settings);
        auto before = protections();
        kr::winsim::set_virtual_protect_failure([failing](const void* address, SIZE_T, DWORD protect) {
            return u32(address) == failing && protect == PAGE_EXECUTE_READWRITE;
        });
        nextvesk::install_balance_patches();
        kr::winsim::set_virtual_protect_failure({});
        EXPECT_TRUE(sim::host().equals_pristine());
        EXPECT_EQ(protections(), before);
        ASSERT_EQ(kr::winsim::message_boxes().size(), 1u);
        EXPECT_EQ(kr::winsim::message_boxes()[0].caption, "Error");
    }
}

// A set whose later row cannot be made is left whole, not one byte of it written, while every other
// set is; the error box names the set and the row. So for a jump-out and for a slot.
TEST_F(BalanceInstaller, ASetWithARowThatCannotBeMadeIsLeftWhole) {
    // set names the hook set, row is the site whose stub assembly is made to fail, and message is
    // text the error box must contain.
    struct Case {
        const char* set;
        uint32_t row;
        const char* message;
    };
    const Case cases[] = {
        // hobra's second charge compare, after rows that are always written
        {"hobra", 0x5F4C2C, "\nhobra: the stub of the row at 0x5F4C2C could not be assembled\nhobra: none of its rows was written"},
        // kembo's ground-melt slot, after kembo's immediates
        {"kembo", 0x85F584, "\nkembo: the stub of the row at 0x85F584 could not be assembled\nkembo: none of its rows was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        reset_balance_world();
        all_gates_off(balance_settings);
        // Opens kembo's ground-melt option so that the slot at 0x85F584 is one of kembo's rows.
        balance_settings.kembo_ground_melt_disable_multiple_instances = true;
        // Stub assembly fails for the one row whose site matches, and succeeds for every other
        // row.
        nb::set_stub_failure([row = c.row](const nb::Row& r) { return r.site == row; });
        nextvesk::install_balance_patches();
        nb::set_stub_failure({});
        std::vector<Expect> others = shared_writes();
        for (Expect& x : writes_of_sets(balance_settings, c.set)) others.push_back(std::move(x));
        expect_byte_map(others);
        ASSERT_EQ(kr::winsim::message_boxes().size(), 1u);
        EXPECT_EQ(kr::winsim::message_boxes()[0].caption, "Error");
        const std::string text = kr::winsim::message_boxes()[0].text;
        // The message is searched as a substring that starts with a newline. Each of its two lines
        // names the set, and the first also gives the row's address in hex.
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

}  // namespace
