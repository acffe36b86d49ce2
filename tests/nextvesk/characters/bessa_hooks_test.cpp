// Bessa's hook set: its rows by gate (the float gates included), and both jump-outs' bodies run
// from their sites.
#include "host/character_routines.h"
#include "host/characters/bessa.h"
#include "host/player_fields.h"

#include <algorithm>
#include <cmath>
#include "nextvesk/balance/characters/bessa_hooks.h"
#include "set_gates.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::bessa;

// A site paired with the float option whose field address the installer writes there.
struct FloatRow {
    uint32_t site;
    float BalanceSettings::*option;
};
// Eight rows, each under its own option's float gate.
const FloatRow kFieldRows[] = {
    {0x56E0DC, &BalanceSettings::bessa_highjump_speed_x}, {0x56E1E7, &BalanceSettings::bessa_highjump_speed_x_back},
    {0x56E0ED, &BalanceSettings::bessa_highjump_speed_y_diag}, {0x56DFAA, &BalanceSettings::bessa_highjump_speed_y},
    {0x56D07E, &BalanceSettings::bessa_jump_speed_y},      {0x56D134, &BalanceSettings::bessa_jump_speed_x},
    {0x56D1CA, &BalanceSettings::bessa_jump_speed_x_back}, {0x56D971, &BalanceSettings::bessa_backdash_speed},
};

// Bessa's rows for the options `s`, as her float gates let them through.
std::vector<Expect> bessa_writes(const BalanceSettings& s) {
    // A float gate opens only when the magnitude exceeds 0.01. So 0.01 stays closed, while 0.0101
    // and -0.02 open it.
    auto beyond = [](float v) { return std::fabs(v) > 0.01f; };
    // These rows are always written. The half cost is clamped to a signed byte before its low byte
    // is taken: 300 halves to 150, which clamps to 127. The full-cost byte keeps only 300's low
    // byte, 0x2C.
    std::vector<Expect> out = {
        pointer(0x56D7B2, &balance_settings.bessa_dash_speed), pointer(0x579D19, &balance_settings.bessa_flight_speed),
        fixed(0x56E534, low8(std::clamp(s.bessa_flight_sp_cost / 2, -128, 127))), fixed(0x56E538, low8(s.bessa_flight_sp_cost)),
    };
    // Each row points at the field of the global balance_settings itself, so later changes to the
    // option reach the host code.
    for (const FloatRow& r : kFieldRows) add_group(out, beyond(s.*r.option), {pointer(r.site, &(balance_settings.*r.option))});
    // These two rows point at the cell that once_widened gives for the option rather than at the
    // float field itself.
    add_group(out, beyond(s.bessa_backdash_accel),
              {pointer(0x56D86B, &nb::once_widened<&BalanceSettings::bessa_backdash_accel>())});
    // The displacement gate measures distance from 50. So 49.995 stays closed, while 49.98, 50.02
    // and 0 open it.
    add_group(out, beyond(s.bessa_backdash_initial_displacement - 50.0f),
              {pointer(0x56D8B9, &nb::once_widened<&BalanceSettings::bessa_backdash_initial_displacement>())});
    // Written whatever the options: the activation delay as a little-endian 32-bit word, the lotus
    // double-hit level as one byte, and the two jump-outs.
    add_group(out, true,
              {fixed(0x57D42F, le32(s.bessa_b_series_activation_delay)),
               fixed(0x585D1B, low8(s.bessa_lotus_stance_cut_double_hit_level)), jump(0x57C24A), jump(0x57C190)});
    return out;
}
// Registers bessa_writes under "bessa" during static initialization; the bool only gives that call
// a place to run.
const bool bessa_registered = register_set_writes("bessa", bessa_writes);

SetGates bessa_gates() {
    SetGates set{
        [](BalanceSettings& s, bool open) {
            for (const FloatRow& r : kFieldRows) s.*r.option = open ? -0.02f : 0.01f;
            s.bessa_backdash_accel = open ? 0.5f : -0.01f;
            s.bessa_backdash_initial_displacement = open ? 49.98f : 50.005f;
            s.bessa_flight_sp_cost = open ? -7 : 12;  // an odd negative cost halves toward zero, to -3
            s.bessa_lotus_stance_cut_air_usable = open;  // the bodies' options gate no row
            s.bessa_slashing_a_flower_air_usable = open;
        },
        bessa_writes,
        {0x56D7B2, 0x579D19, 0x56E534, 0x56E538, 0x57D42F, 0x585D1B, 0x57C24A, 0x57C190},
        {},
    };
    for (const FloatRow& r : kFieldRows)
        set.groups.push_back({"float gate", [o = r.option](BalanceSettings& s) { s.*o = 0.0101f; }, {r.site}});
    set.groups.push_back({"accel", [](BalanceSettings& s) { s.bessa_backdash_accel = -0.02f; }, {0x56D86B}});
    set.groups.push_back({"displacement above", [](BalanceSettings& s) { s.bessa_backdash_initial_displacement = 50.02f; },
                          {0x56D8B9}});
    set.groups.push_back({"displacement below", [](BalanceSettings& s) { s.bessa_backdash_initial_displacement = 49.98f; },
                          {0x56D8B9}});
    set.groups.push_back({"displacement 0", [](BalanceSettings& s) { s.bessa_backdash_initial_displacement = 0; }, {0x56D8B9}});
    // 49.995 lies within 0.01 of 50, so this group expects no row at all.
    set.groups.push_back({"displacement just below the host's", [](BalanceSettings& s) {
                              s.bessa_backdash_initial_displacement = 49.995f;
                          }, {}});
    return set;
}

TEST(BessaByteMap, EachFloatGateWritesItsOwnRow) { expect_gates_write_their_rows(bessa_gates()); }

// The host pushes the half cost as a sign-extended byte: it receives the half, or the nearest a
// byte can carry, never a half that wrapped to the other sign.
TEST(BessaByteMap, TheHostPushesTheHalfCostItWasGiven) {
    // Pairs of cost and pushed value: 12 pushes 6; -7 pushes -3 because division truncates toward
    // zero; 254 pushes exactly 127; 300 and -300 clamp to 127 and -128 instead of wrapping.
    for (auto [cost, pushed] : {std::pair{12, 6}, {-7, -3}, {254, 127}, {300, 127}, {-300, -128}}) {
        SCOPED_TRACE(cost);
        prepare_set(bessa_gates(), false);
        balance_settings.bessa_flight_sp_cost = cost;
        nextvesk::install_balance_patches();
        // Runs only the push at 0x56E533, so the word on top of the stack is the sign-extended
        // byte.
        auto r = run_from(0x56E533, 0x56E535, {});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(static_cast<int32_t>(r.stack_word(0)), pushed);
    }
    // A plain TEST has no fixture, so it resets the world itself.
    reset_balance_world();
}

class BessaHooks : public BalanceHookTest {
protected:
    // Every bessa gate and both air-usable options are open before each hook test.
    void SetUp() override {
        BalanceHookTest::SetUp();
        bessa_gates().options(balance_settings, true);
    }
    // A player whose cancel level lets every move start unless it is raised.
    struct Player : HostObject {
        HostObject cancel;
        // The cancel level lives in a separate record reached through a pointer field. It starts
        // at -5.
        Player() {
            set<uint32_t>(off::cancel_record, cancel.address());
            set_cancel_level(-5);
        }
        void set_cancel_level(int16_t v) { cancel.set<int16_t>(off::cancel_level, v); }
    };
};
BALANCE_MISALIGNED(BessaHooks);

// The option changes after install, so reading -3.5 from st0 proves the redirect reads the live
// field and not a copy. Each run covers the instruction around the operand, 2 bytes before to 4
// after.
TEST_P(BessaHooks, MovementOperandsReadTheLiveFieldsAndTheWidenedCells) {
    install();
    balance_settings.bessa_jump_speed_x = -3.5f;  // a field redirect reads the live field
    auto r = run(0x56D134 - 2, 0x56D134 + 4, {});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(static_cast<float>(*r.st0), -3.5f);
    for (auto [operand, cell] :
         {std::pair{0x56D86Bu, &nb::once_widened<&BalanceSettings::bessa_backdash_accel>()},
          {0x56D8B9u, &nb::once_widened<&BalanceSettings::bessa_backdash_initial_displacement>()}}) {
        auto c = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(c.reached) << c.describe();
        EXPECT_EQ(static_cast<double>(*c.st0), *cell);
    }
}

// What starting air move q asks of the host, in order.
std::vector<std::pair<std::string, std::vector<uint32_t>>> started(int q, bool from_command) {
    // The host calls that starting air move q should make, in order. The second argument of
    // 0x487BA0 is the -7 that the fake's 0x489610 answer gives (see the next test).
    std::vector<std::pair<std::string, std::vector<uint32_t>>> out = {{"game_routine_483ce0", {}}};
    if (from_command) out.push_back({"game_routine_489660", {}});
    out.push_back({"game_routine_489610", {static_cast<uint32_t>(q)}});
    out.push_back({"game_routine_487ba0", {static_cast<uint32_t>(q), static_cast<uint32_t>(-7)}});
    return out;
}

TEST_P(BessaHooks, SpecialInputsStartAirSkillsTheLevelsAndTheHostAllow) {
    install();
    sim::balance_host_answers().routine_489610 = -7;  // sign-extended into 0x487BA0's second argument
    struct Case {
        const char* what;
        uint32_t input;
        uint8_t lotus, slashing;
        int16_t cancel_level;
        int asked;      // the move sequence_allowed asks the host about, 0: none
        uint32_t flag;  // the move's flag when it starts, 0: it does not
    };
    // Inputs 2 and 4 map to lotus 507 and 508, and 0x20 and 0x40 to slashing 552 and 553. A zero
    // level, another code, or bit 0x40000000 asks nothing. At cancel level -6 the host is asked
    // about 507, but the move does not start.
    const Case cases[] = {
        {"2: lotus 507", 2, 1, 1, -7, 507, own::lotus_air_used},
        {"4: lotus 508", 4, 1, 0, -7, 508, own::lotus_air_used},
        {"0x20: slashing 552", 0x20, 0, 1, -7, 552, own::slashing_air_used},
        {"0x40: slashing 553", 0x40, 1, 1, -7, 553, own::slashing_air_used},
        {"lotus level 0", 2, 0, 1, -7, 0, 0},
        {"slashing level 0", 0x40, 1, 0, -7, 0, 0},
        {"another code", 3, 1, 1, -7, 0, 0},
        {"the host refuses", 2, 1, 1, -6, 507, 0},
        {"the flag bit of the code", 0x40000002, 1, 1, -7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        Player player;
        player.set<uint32_t>(own::special_input, c.input);
        player.set<uint8_t>(own::lotus_level, c.lotus);
        player.set<uint8_t>(own::slashing_level, c.slashing);
        player.set_cancel_level(c.cancel_level);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x57C24A, 0x57C254, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {}, true);
        // ZF is set exactly when the input lacks bit 0x40000000, whatever the hook did before
        // handing control back.
        EXPECT_EQ(r.flags() & kArithmetic, (c.input & 0x40000000) ? 0u : hook::flags::zero);  // the replayed test
        std::vector<std::pair<std::string, std::vector<uint32_t>>> want;
        if (c.asked) want.push_back({"game_routine_489610", {static_cast<uint32_t>(c.asked)}});
        if (c.flag) {
            auto start = started(c.asked, false);
            want.insert(want.end(), start.begin(), start.end());
            EXPECT_EQ(player.get<uint8_t>(c.flag), 1);
        }
        EXPECT_EQ(calls(), want);
        // The counter becomes 1 only when a move starts.
        EXPECT_EQ(player.get<uint32_t>(own::air_moves_started), c.flag ? 1u : 0u);
    }
}

// With the lotus option off, nothing is asked of the host. With it on but lotus_air_used already
// 1, the move still starts once, yet the counter stays at 9.
TEST_P(BessaHooks, AirSkillsNeedTheirOptionsAndCountOnlyTheFirstMove) {
    balance_settings.bessa_lotus_stance_cut_air_usable = false;
    install();
    Player player;
    player.set<uint32_t>(own::special_input, 2);
    player.set<uint8_t>(own::lotus_level, 1);
    auto r = run(0x57C24A, 0x57C254, {.esi = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_TRUE(sim::fake_host().calls.empty());

    balance_settings.bessa_lotus_stance_cut_air_usable = true;
    player.set<uint8_t>(own::lotus_air_used, 1);
    player.set<uint32_t>(own::air_moves_started, 9);
    r = run(0x57C24A, 0x57C254, {.esi = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(player.get<uint32_t>(own::air_moves_started), 9u);
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_487ba0").size(), 1u);
}

TEST_P(BessaHooks, AirCommandsStartTheirMovesAndAlwaysGoOnAtTheSameAddress) {
    struct Case {
        int16_t command;
        bool lotus, slashing;
        int q;  // 0: nothing started
    };
    // Command 111 starts 572 under any options. Command 110 starts slashing 552 only with the
    // slashing option, 104 starts lotus 507 only with the lotus option, and 105 starts nothing.
    const Case cases[] = {{111, false, false, 572}, {110, false, true, 552}, {110, true, false, 0},
                          {104, true, false, 507},  {104, false, true, 0},   {105, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        reset_balance_world();
        balance_settings.bessa_lotus_stance_cut_air_usable = c.lotus;
        balance_settings.bessa_slashing_a_flower_air_usable = c.slashing;
        sim::balance_host_answers().routine_489610 = -7;
        install();
        Player player;
        // With cancel level 100, a start here shows that commands never consult the allowance
        // check.
        player.set_cancel_level(100);  // commands start without asking whether the move is allowed
        static int16_t command;
        command = c.command;
        sim::Registers in = marked_registers(player.address());
        // eax points at the command halfword that the hook reads.
        in.eax = u32(&command);
        auto r = run(0x57C190, 0x57C1CA, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // Registers must match on entry and exit in every case, including when nothing starts, and
        // resume is always 0x57C1CA.
        expect_registers_kept(r, in);
        if (c.q == 0) {
            EXPECT_TRUE(sim::fake_host().calls.empty());
            continue;
        }
        EXPECT_EQ(calls(), started(c.q, true));
        EXPECT_EQ(player.get<uint8_t>(own::command_air_used), 1);
        EXPECT_EQ(player.get<uint32_t>(own::air_moves_started), 1u);
    }
}

// The host's first step of an air move, recording the player's three move flags and its counter
// as the host finds them.
HOST_ENTRY void HOST_THISCALL first_step_sees(void* player) {
    sim::record_host_call("game_routine_483ce0", player,
                          {host::read_field<uint8_t>(player, own::lotus_air_used),
                           host::read_field<uint8_t>(player, own::slashing_air_used),
                           host::read_field<uint8_t>(player, own::command_air_used),
                           host::read_field<uint32_t>(player, own::air_moves_started)});
}

// The first host call must already see the move's own flag set and the counter at 1. So the hook
// has to write both before it calls 0x483CE0.
TEST_P(BessaHooks, AirMovesAreCountedBeforeTheHostStartsThem) {
    install();
    sim::route_to_fake(host::addr::game_routine_483ce0, reinterpret_cast<const void*>(&first_step_sees));
    struct Case {
        const char* what;
        uint32_t site, resume, input;
        int16_t command;
        std::vector<uint32_t> seen;  // lotus, slashing and command flags, counter
    };
    const Case cases[] = {
        {"lotus", 0x57C24A, 0x57C254, 2, 0, {1, 0, 0, 1}},
        {"slashing", 0x57C24A, 0x57C254, 0x20, 0, {0, 1, 0, 1}},
        {"command 111", 0x57C190, 0x57C1CA, 0, 111, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        Player player;
        player.set<uint32_t>(own::special_input, c.input);
        player.set<uint8_t>(own::lotus_level, 1);
        player.set<uint8_t>(own::slashing_level, 1);
        static int16_t command;
        command = c.command;
        auto r = run(c.site, c.resume, {.eax = u32(&command), .esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        auto first = sim::fake_host().calls_to("game_routine_483ce0");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].args, c.seen);
    }
}

}  // namespace
