// Sotka's hook set: its rows by gate, the dash cells, and the rain body run from both sites.
#include "host/characters/sotka.h"
#include "nextvesk/balance/characters/sotka_hooks.h"
#include "set_gates.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;

// Sotka's rows for the options `s`, as its gates let them through.
std::vector<Expect> sotka_writes(const BalanceSettings& s) {
    // Both dash operands always point at cells built once from the settings: init copied as is,
    // hold widened. The fragrant wave gate NOPs two runs and writes 7 as 16 bits at two sites. The
    // rain gate adds two jumps. The four delays are always written as 32-bit values.
    std::vector<Expect> out = {
        pointer(0x71B78C, &nb::once_copied<&BalanceSettings::sotka_dash_speed_init>()),
        pointer(0x71B5DD, &nb::once_widened<&BalanceSettings::sotka_dash_speed_hold>()),
    };
    add_group(out, s.sotka_fragrant_wave_reduce_startup,
              {nop_run(0x72429C, 41), fixed(0x7242D1, le16(7)), nop_run(0x72446B, 28), fixed(0x724497, le16(7))});
    add_group(out, s.sotka_colorful_rain_enable_c_movement, {jump(0x724DA8), jump(0x72530E)});
    add_group(out, true,
              {fixed(0x722782, le32(s.sotka_red_energy_release_c_delay_at_level_1)),
               fixed(0x722789, le32(s.sotka_red_energy_release_c_delay_at_level_2)),
               fixed(0x722792, le32(s.sotka_red_energy_release_c_delay_at_level_3)),
               fixed(0x72279B, le32(s.sotka_red_energy_release_c_delay_at_level_4))});
    return out;
}
const bool sotka_registered = register_set_writes("sotka", sotka_writes);

// The options lambda opens or closes both gates together. The ungated list is exactly the dash and
// delay rows that sotka_writes always emits.
const SetGates kSotka = {
    [](BalanceSettings& s, bool open) {
        s.sotka_fragrant_wave_reduce_startup = open;
        s.sotka_colorful_rain_enable_c_movement = open;
    },
    sotka_writes,
    {0x71B78C, 0x71B5DD, 0x722782, 0x722789, 0x722792, 0x72279B},
    {
        {"fragrant wave", [](BalanceSettings& s) { s.sotka_fragrant_wave_reduce_startup = true; },
         {0x72429C, 0x7242D1, 0x72446B, 0x724497}},
        {"colorful rain", [](BalanceSettings& s) { s.sotka_colorful_rain_enable_c_movement = true; }, {0x724DA8, 0x72530E}},
    },
};

TEST(SotkaByteMap, EachGateWritesItsOwnRows) { expect_gates_write_their_rows(kSotka); }

TEST(SotkaByteMap, DelaysTakeTheOptionsWhole) {
    // Level 1 takes 0x1234 and level 4 takes 0, written whole. Level 2 keeps 45, the value the
    // reset world leaves.
    prepare_set(kSotka, false);
    balance_settings.sotka_red_energy_release_c_delay_at_level_1 = 0x1234;
    balance_settings.sotka_red_energy_release_c_delay_at_level_4 = 0;
    nextvesk::install_balance_patches();
    EXPECT_EQ(read32(0x722782), 0x1234u);
    EXPECT_EQ(read32(0x722789), 45u);
    EXPECT_EQ(read32(0x72279B), 0u);
    reset_balance_world();
}

class SotkaHooks : public BalanceHookTest {
protected:
    // Both gates are opened before every test, so the rain jumps are present when the bodies run.
    void SetUp() override {
        BalanceHookTest::SetUp();
        kSotka.options(balance_settings, true);
    }
};
BALANCE_MISALIGNED(SotkaHooks);

TEST_P(SotkaHooks, DashOperandsReadTheCells) {
    balance_settings.sotka_dash_speed_init = 9.0f;  // the cells were made once, by the first installer run
    nextvesk::install_balance_patches();
    // The test compares against the cells themselves, not the 9.0 just set, so it holds whatever
    // value the cells captured.
    const float start = nb::once_copied<&BalanceSettings::sotka_dash_speed_init>();
    const double hold = nb::once_widened<&BalanceSettings::sotka_dash_speed_hold>();
    // The widened hold cell is compared as a double and the copied start as a float widened for
    // comparison, each against what the x87 load leaves in st0.
    for (auto [operand, value] : {std::pair{0x71B78Cu, static_cast<double>(start)}, {0x71B5DDu, hold}}) {
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
}

// Subsequence 1 sets speed_x to the option, 4.25, whatever it was before. Subsequence 2 lowers a
// positive speed by 0.5, no lower than zero, and turns zero or a negative speed into 0, for
// example 2 becomes 1.5 and 0.3 becomes 0. Other subsequences leave speed_x alone. Both sites run
// the same cases.
TEST_P(SotkaHooks, RainMovesInTheCVersionAfterTheReplayedState) {
    balance_settings.sotka_colorful_rain_c_movement_speed = 4.25f;
    nextvesk::install_balance_patches();
    struct Case {
        uint16_t subsequence;
        float before, after;
    };
    const Case cases[] = {{1, -3.0f, 4.25f}, {2, 0.3f, 0.0f}, {2, -1.0f, 0.0f}, {2, 2.0f, 1.5f}, {2, 0.0f, 0.0f},
                          {0, 2.0f, 2.0f},   {3, -1.0f, -1.0f}};
    for (auto [site, resume] : {std::pair{0x724DA8u, 0x724DAFu}, {0x72530Eu, 0x725315u}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << site << std::dec << " " << c.subsequence << " " << c.before);
            HostObject player;
            player.set<uint16_t>(off::subsequence, c.subsequence);
            player.set<float>(off::speed_x, c.before);
            sim::Registers in = marked_registers(player.address());
            auto r = run(site, resume, in);
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(player.get<float>(off::speed_x), c.after);
            // rain_state is set to 0xB in every case, whatever the subsequence.
            EXPECT_EQ(player.get<uint8_t>(host::offsets::sotka::rain_state), 0xB);
            // With the default arguments, every general register, esp and the arithmetic flags
            // must match entry.
            expect_registers_kept(r, in);
        }
    }
}

}  // namespace
