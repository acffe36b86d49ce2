// Mabrun's hook set: its rows by gate, the drill stubs and the command stub run from their sites.
#include "host/characters/mabrun.h"
#include "nextvesk/balance/characters/mabrun_hooks.h"
#include "set_gates.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::mabrun;
namespace site = host::sites::mabrun;

// Mabrun's rows for the options `s`, as his gates let them through.
std::vector<Expect> mabrun_writes(const BalanceSettings& s) {
    // Mabrun's rows for the options `s`. The b jb gate writes 0x191 and 0x195 as four-byte values.
    std::vector<Expect> out;
    add_group(out, s.mabrun_b_series_disable_b_jb, {fixed(0x6C34D8, le32(0x191)), fixed(0x6C35E3, le32(0x195))});
    // A non-zero hit count installs both drill stubs. It also points the operand at 0x6C3CE1 at
    // the fifth cell, which the drill test reads as 0.2.
    add_group(out, s.mabrun_b_series_drill_hit_count != 0,
              {jump(0x6D1F0F), jump(0x6D1F1F), pointer(0x6C3CE1, &nb::mabrun_fifth)});
    add_group(out, s.mabrun_sky_attack_enable_airdash, {nop_run(0x6B5C6C, 7), nop_run(0x6B5EC7, 7)});
    add_group(out, s.mabrun_sword_of_fate_disable_catch_animation, {nop_run(0x6C5947, 10), nop_run(0x6C5960, 11)});
    add_group(out, s.mabrun_guardian_keystones_setup_sp_delay != 0,
              {fixed(0x6B2BED, low8(s.mabrun_guardian_keystones_setup_sp_delay))});
    add_group(out, s.mabrun_guardian_keystones_infinite_graze_resistance, {fixed(0x6C67C8, {0})});
    // The press delays and the first worry-and-joy delay are written as low bytes, and the other
    // three delays as four bytes. The same delay_4 value goes to two sites.
    add_group(out, true,
              {fixed(0x6B372E, low8(s.mabrun_heaven_and_earth_press_b_min_delay)),
               fixed(0x6B3AA3, low8(s.mabrun_heaven_and_earth_press_b_min_delay)),
               fixed(0x6B38B8, low8(s.mabrun_heaven_and_earth_press_c_min_delay)),
               fixed(0x6B3C99, low8(s.mabrun_heaven_and_earth_press_c_min_delay)), jump(0x6C2822),
               fixed(0x6CB7EB, low8(s.mabrun_sword_of_worry_and_joy_delay_1)),
               fixed(0x6CB803, le32(s.mabrun_sword_of_worry_and_joy_delay_2)),
               fixed(0x6CB82C, le32(s.mabrun_sword_of_worry_and_joy_delay_3)),
               fixed(0x6CBD00, le32(s.mabrun_sword_of_worry_and_joy_delay_4)),
               fixed(0x6CBD10, le32(s.mabrun_sword_of_worry_and_joy_delay_4))});
    return out;
}
const bool mabrun_registered = register_set_writes("mabrun", mabrun_writes);

// The options function opens or closes every gate at once. It is followed by the row builder, the
// sites written whatever the options, and one case per gate with the sites that gate alone adds.
const SetGates kMabrun = {
    [](BalanceSettings& s, bool open) {
        s.mabrun_b_series_disable_b_jb = open;
        s.mabrun_b_series_drill_hit_count = open ? 3 : 0;
        s.mabrun_sky_attack_enable_airdash = open;
        s.mabrun_sword_of_fate_disable_catch_animation = open;
        s.mabrun_guardian_keystones_setup_sp_delay = open ? 0x1F4 : 0;  // the immediate takes the low byte
        s.mabrun_guardian_keystones_infinite_graze_resistance = open;
        s.mabrun_guardian_keystones_infinite_hold_time = open;  // read, but no row uses it
    },
    mabrun_writes,
    {0x6B372E, 0x6B3AA3, 0x6B38B8, 0x6B3C99, 0x6C2822, 0x6CB7EB, 0x6CB803, 0x6CB82C, 0x6CBD00, 0x6CBD10},
    {
        {"b jb", [](BalanceSettings& s) { s.mabrun_b_series_disable_b_jb = true; }, {0x6C34D8, 0x6C35E3}},
        {"drill", [](BalanceSettings& s) { s.mabrun_b_series_drill_hit_count = 3; }, {0x6D1F0F, 0x6D1F1F, 0x6C3CE1}},
        {"airdash", [](BalanceSettings& s) { s.mabrun_sky_attack_enable_airdash = true; }, {0x6B5C6C, 0x6B5EC7}},
        {"catch animation", [](BalanceSettings& s) { s.mabrun_sword_of_fate_disable_catch_animation = true; },
         {0x6C5947, 0x6C5960}},
        {"setup delay", [](BalanceSettings& s) { s.mabrun_guardian_keystones_setup_sp_delay = 0x1F4; }, {0x6B2BED}},
        {"graze", [](BalanceSettings& s) { s.mabrun_guardian_keystones_infinite_graze_resistance = true; }, {0x6C67C8}},
    },
};

// The check itself is in expect_gates_write_their_rows; kMabrun only supplies the gates, rows and
// sites.
TEST(MabrunByteMap, EachGateWritesItsOwnRows) { expect_gates_write_their_rows(kMabrun); }

class MabrunHooks : public BalanceHookTest {
protected:
    // Every gate is opened before install, so each stub a test runs is present.
    void SetUp() override {
        BalanceHookTest::SetUp();
        kMabrun.options(balance_settings, true);
        nextvesk::install_balance_patches();
    }
};
BALANCE_MISALIGNED(MabrunHooks);

// Counts other than 3 tell "and two more" from the host's own 5 and from other ways to reach 5;
// each stub stores one byte, so its neighbours keep their marks.
TEST_P(MabrunHooks, DrillHitCountsAreTheOptionAndTwoMore) {
    for (int32_t count : {3, 1, 7}) {
        SCOPED_TRACE(count);
        // The count is read at install, so each count gets a fresh world and a new install after
        // it is set.
        reset_balance_world();
        kMabrun.options(balance_settings, true);
        balance_settings.mabrun_b_series_drill_hit_count = count;
        nextvesk::install_balance_patches();
        // The first stub stores the count and the second stores the count plus two, so 7 gives 7
        // and 9.
        for (auto [site, resume, hits] : {std::tuple{0x6D1F0Fu, 0x6D1F15u, count}, {0x6D1F1Fu, 0x6D1F26u, count + 2}}) {
            HostObject drill;
            drill.set<uint32_t>(own::drill_hits - 1, 0xA5A5A5A5);
            drill.set<uint32_t>(own::drill_hits + 1, 0x5A5A5A5A);
            sim::Registers in = marked_registers(drill.address());
            auto r = run(site, resume, in);
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(drill.get<uint8_t>(own::drill_hits), hits);
            EXPECT_EQ(drill.get<uint8_t>(own::drill_hits - 1), 0xA5);
            EXPECT_EQ(drill.get<uint32_t>(own::drill_hits + 1), 0x5A5A5A5Au);
            expect_registers_kept(r, in);
        }
    }
    auto r = run(0x6C3CE1 - 2, 0x6C3CE1 + 4, {});
    ASSERT_TRUE(r.reached) << r.describe();
    ASSERT_TRUE(r.st0.has_value());
    EXPECT_EQ(static_cast<float>(*r.st0), 0.2f);
}

// eax points at a 16-bit command, and ebx's low word 0xFF85 ends in edx sign-extended. For 207 and
// 209 the routine is called with the command plus 450 (657 and 659) and that edx. Other commands
// go to command_other with no call.
TEST_P(MabrunHooks, CommandsStartTheirSequencesWithTheValueInBx) {
    struct Case {
        int16_t command;
        uint32_t resume;
        std::vector<uint32_t> call;  // 0x487B60's arguments, none when no sequence is started
    };
    const Case cases[] = {{207, site::command_started, {657, 0xFFFFFF85}},
                          {209, site::command_started, {659, 0xFFFFFF85}},
                          {208, site::command_other, {}},
                          {-49, site::command_other, {}}};  // 207 only in its low byte
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        sim::fake_host().reset();
        HostObject player;
        // The command is static so it still has a fixed address when eax is made to point at it
        // with u32.
        static int16_t command;
        command = c.command;
        sim::Registers in = marked_registers(player.address());
        in.eax = u32(&command);
        in.ebx = 0x1234FF85;  // bx 0xFF85, sign-extended
        auto r = run(0x6C2822, c.resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // eax ends holding the command sign-extended, so -49 gives 0xFFFFFFCF. Apart from eax and
        // edx, every register must be unchanged.
        EXPECT_EQ(r.regs.eax, static_cast<uint32_t>(int32_t{c.command}));
        EXPECT_EQ(r.regs.edx, 0xFFFFFF85u);
        expect_registers_kept(r, in, {&sim::Registers::eax, &sim::Registers::edx});
        auto seen = sim::fake_host().calls_to("game_routine_487b60");
        ASSERT_EQ(seen.size(), c.call.empty() ? 0u : 1u);
        if (!c.call.empty()) {
            EXPECT_EQ(seen[0].self, player.address());
            EXPECT_EQ(seen[0].args, c.call);
        }
    }
}

}  // namespace
