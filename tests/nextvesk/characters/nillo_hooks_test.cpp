// Nillo's hook set: its byte map with every option on, and every stub and body run from its site.
#include <algorithm>
#include <cmath>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/characters/nillo.h"
#include "host/player_fields.h"
#include "nextvesk/balance/characters/nillo_hooks.h"
#include "set_gates.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace nillo = host::offsets::nillo;
namespace fl = hook::flags;

// The flight cells are made once per process, so every test gives the flight options these values.
void nillo_options(BalanceSettings& s, bool on) {
    // The numeric flight options take these values whether on is true or false; only the boolean
    // gates below follow on.
    s.nillo_flight_speed_x = 7.5f;
    s.nillo_flight_speed_y = 0.25f;
    s.nillo_flight_speed_y_gain = 2.5f;
    s.nillo_flight_gravity = 0.125f;
    s.nillo_flight_sp_cost = 45;
    s.nillo_flight_sp_regen_delay = 71;
    s.nillo_flight_alt_method = on;
    s.nillo_flight_disable_underground_dive = on;
    s.nillo_backdash_enable_dash_attacks = on;
    s.nillo_c_series_j6c_high_priority = on;
    s.nillo_frog_god_instant_ground_trigger = on;
    s.nillo_frog_god_instant_air_trigger = on;
    s.nillo_toad_god_inv_enable = on;
    s.nillo_ms_longlimbs_active_on_creation = on;
    s.nillo_ancient_jade_active_on_creation = on;
    s.nillo_snake_hears_and_eats_frog_reduce_recovery_on_hit = on;
    s.nillo_simulator_mode = on;
}

class NilloHooks : public BalanceHookTest {
protected:
    // Every NilloHooks test starts with all nillo options on, applied after the base SetUp so they
    // override whatever it set.
    void SetUp() override {
        BalanceHookTest::SetUp();
        nillo_options(balance_settings, true);
    }
};
BALANCE_MISALIGNED(NilloHooks);

// Nillo's rows for the options `s`, group by group as the gates let them through: what every
// byte map expects of nillo (registered below), written out from the set's rules.
std::vector<Expect> nillo_writes(const BalanceSettings& s) {
    // low truncates to the low byte, so 300 becomes 0x2C (300 − 256 = 44).
    auto low = [](int32_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v)}; };
    auto nops = [](size_t n) { return std::vector<uint8_t>(n, 0x90); };
    std::vector<Expect> out;
    // group appends its rows only when gate is true, keeping them in the order given.
    auto group = [&out](bool gate, std::vector<Expect> rows) {
        if (gate) out.insert(out.end(), rows.begin(), rows.end());
    };
    // The flight cells are made once per process: their addresses are asked for only where the
    // installer makes them too.
    auto gain = [] { return &nb::once_copied<&BalanceSettings::nillo_flight_speed_y_gain>(); };
    auto gravity = [] { return &nb::once_copied<&BalanceSettings::nillo_flight_gravity>(); };
    auto speed = [] { return &nb::once_copied<&BalanceSettings::nillo_flight_speed_x>(); };
    // The flight group is built only under this flag. Its regen-delay rows use integer halving, so
    // 71 / 2 is written as 35.
    if (s.nillo_flight_alt_method)
        group(true,
          {pointer(0x769448, gain()), pointer(0x7695E0, gain()), pointer(0x769454, gravity()), pointer(0x7695EC, gravity()),
           pointer(0x769480, speed()), pointer(0x769618, speed()), jump(0x769408),
           fixed(0x7694BB, low(s.nillo_flight_sp_regen_delay / 2)), fixed(0x769659, low(s.nillo_flight_sp_regen_delay / 2)),
           fixed(0x7694BD, low(s.nillo_flight_sp_cost)), fixed(0x7694CF, low(s.nillo_flight_sp_cost)),
           fixed(0x76965B, low(s.nillo_flight_sp_cost)), fixed(0x769673, low(s.nillo_flight_sp_cost)),
           fixed(0x7694CD, low(s.nillo_flight_sp_regen_delay)), fixed(0x769671, low(s.nillo_flight_sp_regen_delay)),
           pointer(0x7695FE, &nb::nillo_flight_constant)});
    // The dive option also writes the low byte of the flight SP cost, at a site outside the flight
    // group.
    group(s.nillo_flight_disable_underground_dive, {fixed(0x78480F, low(s.nillo_flight_sp_cost)), jump(0x784870)});
    group(s.nillo_backdash_enable_dash_attacks, {jump(0x7869A8), jump(0x786FB5), jump(0x7872C6)});
    group(s.nillo_c_series_j6c_high_priority, {fixed(0x788DF2, {1})});
    // Written under every setting: the low byte of the frog movement delay.
    group(true, {fixed(0x78A119, low(s.nillo_frog_god_movement_delay))});
    // Either trigger option writes the single jump. The frog test below shows the two options then
    // decide at run time which subsequence may fire.
    group(s.nillo_frog_god_instant_ground_trigger || s.nillo_frog_god_instant_air_trigger, {jump(0x789F9D)});
    group(s.nillo_toad_god_inv_enable, {jump(0x770B2C), jump(0x770DFC)});
    group(s.nillo_ms_longlimbs_active_on_creation, {fixed(0x79A44B, {1}), jump(0x78B33F)});
    group(s.nillo_ancient_jade_active_on_creation,
          {jump(0x78BCCC), jump(0x772FE2), fixed(0x77323B, nops(23)), jump(0x773387), fixed(0x7735EA, nops(23)),
           jump(0x7738A1), fixed(0x7739C0, nops(23)), jump(0x773B62), fixed(0x773D70, nops(23))});
    // Written under every setting: a seven-byte NOP run, a jump, and a pointer to the widened copy
    // of the scourge growth rate.
    group(true, {fixed(0x78D622, nops(7)), jump(0x78D554),
                 pointer(0x78D5F0, &nb::once_widened<&BalanceSettings::nillo_native_scourge_growth_rate>())});
    group(s.nillo_snake_hears_and_eats_frog_reduce_recovery_on_hit, {jump(0x77A145), jump(0x77A2B3)});
    group(s.nillo_simulator_mode, {fixed(0x797BC7, {0x35, 0x01}), jump(0x76BEE0)});
    return out;
}
// Registered during static initialisation, as for nadro.
const bool nillo_registered = register_set_writes("nillo", nillo_writes);

void prepare_byte_map(bool on) {
    closed_world([on](Settings& s) { nillo_options(s, on); });
}

TEST(NilloByteMap, EveryOptionOnWritesEveryRowAsTheTableSays) {
    prepare_byte_map(true);
    // 300 does not fit in a byte, so the written immediate shows the truncation.
    balance_settings.nillo_frog_god_movement_delay = 300;  // the immediate takes the option's low byte
    nextvesk::install_balance_patches();
    expect_byte_map(always_written());
    EXPECT_EQ(hook::read_bytes(0x78A119, 1)[0], 0x2C);
    EXPECT_EQ(hook::read_bytes(0x7694BB, 1)[0], 35);  // 71 / 2
    EXPECT_FLOAT_EQ(nb::once_copied<&BalanceSettings::nillo_flight_speed_y_gain>(), 2.5f);
    EXPECT_FLOAT_EQ(nb::once_copied<&BalanceSettings::nillo_flight_gravity>(), 0.125f);
    EXPECT_FLOAT_EQ(nb::once_copied<&BalanceSettings::nillo_flight_speed_x>(), 7.5f);
    // The negated cell holds minus the flight speed, -7.5 for 7.5.
    EXPECT_FLOAT_EQ(nb::nillo_negated_flight_speed_x, -7.5f);
    // This is a plain TEST, so it resets the world itself before returning.
    reset_balance_world();
}

// Each gate alone writes its own rows and no other row of the set; with every option off only
// the always-written group is left.
TEST(NilloByteMap, EachOptionWritesOnlyItsOwnRows) {
    // flag is the option under test, null for the baseline, and sites are the rows that option
    // alone should add.
    struct Group {
        bool BalanceSettings::*flag;
        std::vector<uint32_t> sites;
    };
    // The four sites of the always-written groups, expected in every case.
    const std::vector<uint32_t> ungated = {0x78A119, 0x78D622, 0x78D554, 0x78D5F0};
    // The two frog trigger options write the same single jump, so both list 0x789F9D.
    const Group groups[] = {
        {nullptr, {}},
        {&BalanceSettings::nillo_flight_alt_method,
         {0x769448, 0x7695E0, 0x769454, 0x7695EC, 0x769480, 0x769618, 0x769408, 0x7694BB, 0x769659, 0x7694BD, 0x7694CF,
          0x76965B, 0x769673, 0x7694CD, 0x769671, 0x7695FE}},
        {&BalanceSettings::nillo_flight_disable_underground_dive, {0x78480F, 0x784870}},
        {&BalanceSettings::nillo_backdash_enable_dash_attacks, {0x7869A8, 0x786FB5, 0x7872C6}},
        {&BalanceSettings::nillo_c_series_j6c_high_priority, {0x788DF2}},
        {&BalanceSettings::nillo_frog_god_instant_ground_trigger, {0x789F9D}},
        {&BalanceSettings::nillo_frog_god_instant_air_trigger, {0x789F9D}},
        {&BalanceSettings::nillo_toad_god_inv_enable, {0x770B2C, 0x770DFC}},
        {&BalanceSettings::nillo_ms_longlimbs_active_on_creation, {0x79A44B, 0x78B33F}},
        {&BalanceSettings::nillo_ancient_jade_active_on_creation,
         {0x78BCCC, 0x772FE2, 0x77323B, 0x773387, 0x7735EA, 0x7738A1, 0x7739C0, 0x773B62, 0x773D70}},
        {&BalanceSettings::nillo_snake_hears_and_eats_frog_reduce_recovery_on_hit, {0x77A145, 0x77A2B3}},
        {&BalanceSettings::nillo_simulator_mode, {0x797BC7, 0x76BEE0}},
    };
    for (const Group& g : groups) {
        const auto flag = g.flag;
        // Names the case after its first site in hex, with 0 for the baseline, which has none.
        const std::string name = (testing::Message() << std::hex << "group of 0x" << (g.sites.empty() ? 0 : g.sites.front())).GetString();
        // All options are first turned off, then the case's flag alone is set; the baseline sets
        // nothing.
        expect_group_writes_its_rows(nillo_writes, {name, [flag](Settings& s) { if (flag) s.*flag = true; }, g.sites}, ungated,
                                     [](Settings& s) { nillo_options(s, false); });
    }
    reset_balance_world();
}

TEST_P(NilloHooks, FlightOperandsReadTheCells) {
    install();
    // Each run covers an instruction from two bytes before the patched operand to four after it,
    // which loads from the cell into st0. The expected values are 2.5 for the gain, 0.125 for
    // gravity, 7.5 for speed, and 18.0 from nb::nillo_flight_constant.
    for (auto [operand, value] : {std::pair{0x769448u, 2.5}, {0x7695E0u, 2.5}, {0x769454u, 0.125}, {0x7695ECu, 0.125},
                                  {0x769480u, 7.5}, {0x769618u, 7.5}, {0x7695FEu, 18.0}}) {
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
}

TEST_P(NilloHooks, FlightSteeringThenTheTickCompareAndTheNegatedSpeed) {
    install();
    struct Case {
        uint16_t subsequence;
        int32_t a, b;
        float speed_after;
    };
    // speed_after is speed_y after one pass from 1.0; subsequence 0 never changes it.
    const Case cases[] = {{1, 1, 0, 0.75f}, {1, 0, 3, 0.75f}, {1, 1, -1, 0.75f}, {1, -1, 0, 1.25f},
                          {1, 0, -2, 1.25f}, {1, -1, 3, 0.75f}, {1, 0, 0, 1.0f},   {0, 1, 0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subsequence << " " << c.a << " " << c.b);
        HostObject player;
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<int32_t>(off::field_758, c.a);
        player.set<int32_t>(nillo::field_778, c.b);
        player.set<float>(off::speed_y, 1.0f);
        player.set<uint32_t>(off::sequence_tick, 9);
        // The stub runs twice per case, once with edi 9 and once with 10. Each pass is checked on
        // its own here.
        for (uint32_t edi : {9u, 10u}) {
            auto r = run(0x769408, 0x769414, {.esi = player.address(), .edi = edi});
            ASSERT_TRUE(r.reached) << r.describe();
            // The compare leaves the flags of the tick minus edi. 9 − 9 gives zero. 9 − 10 borrows
            // and goes negative, giving carry and sign.
            EXPECT_EQ(r.flags() & kArithmetic, edi == 9 ? fl::zero : fl::carry | fl::sign);
            ASSERT_TRUE(r.st0.has_value());
            // Each pass leaves the negated flight speed, -7.5, as the only value on the x87 stack.
            EXPECT_EQ(static_cast<float>(*r.st0), -7.5f);
            EXPECT_EQ(r.fpu_depth, 1);
        }
        float once = c.speed_after;
        // Two passes apply the single-pass change twice, so 0.75 becomes 0.5 and 1.25 becomes 1.5.
        float twice = c.subsequence == 1 ? 1.0f + 2 * (once - 1.0f) : 1.0f;
        EXPECT_FLOAT_EQ(player.get<float>(off::speed_y), twice);
    }
}

TEST_P(NilloHooks, DashAttacksArePermittedFromTick29) {
    install();
    const std::tuple<uint32_t, uint32_t, uint32_t> sites[] = {
        {0x7869A8, 0x7869B1, 0x786A19}, {0x786FB5, 0x786FBA, 0x787022}, {0x7872C6, 0x7872CB, 0x787333}};
    struct Case {
        int16_t sequence;
        uint32_t tick;
        bool permitted;
    };
    for (auto [site, permitted, refused] : sites) {
        // Sequence 200 is permitted at any tick, while 201 is permitted only from tick 29 and 202
        // is refused. An all-ones tick is refused, so the tick is compared signed.
        for (Case c : {Case{200, 0, true}, Case{201, 28, false}, Case{201, 29, true}, Case{201, 0xFFFFFFFF, false},
                       Case{202, 99, false}}) {
            HostObject player;
            player.sequence(c.sequence);
            player.set<uint32_t>(off::sequence_tick, c.tick);
            // Carry is set on entry and must come out unchanged, with eax keeping its marker.
            auto r = run(site, c.permitted ? permitted : refused,
                         {.eax = 0xA, .esi = player.address(), .eflags = 0x202 | fl::carry});
            ASSERT_TRUE(r.reached) << std::hex << site << " " << c.sequence << " " << c.tick << " " << r.describe();
            EXPECT_EQ(r.flags() & kArithmetic, fl::carry);  // a branch stub costs the host no flag
            EXPECT_EQ(r.regs.eax, 0xAu);
        }
    }
}

// target_sequence is the opponent's sequence, and dx and dy are its offset from the frog. level is
// the owner's skill byte. subsequence picks ground (0) or air (1), ground and air are the two
// trigger options, and continuation is the expected address.
struct FrogCase {
    const char* what;
    int16_t target_sequence;
    float dx, dy;
    uint8_t level;
    uint16_t subsequence;
    bool ground, air;
    uint32_t continuation;
};

TEST_P(NilloHooks, FrogGodTriggersInsideItsRadius) {
    // 60² + 80² = 10000, exactly 100², triggers at level 0, while 80.5 does not. Levels 2 and 3
    // reach 125 and level 4 reaches 150, but level 1 misses 120. A NaN distance never triggers.
    // Target sequences 95, 97, 99, 198 and 199 block the trigger; 94, 100, 197 and 200 do not.
    const FrogCase cases[] = {
        {"exactly at the radius, ground", 10, 60, 80, 0, 0, true, true, 0x78A1E8},
        {"air path in subsequence 1", 10, 60, 80, 0, 1, true, true, 0x78A4C4},
        {"just outside", 10, 60, 80.5f, 0, 0, true, true, 0x789FA4},
        {"target in sequence 97", 97, 0, 0, 0, 0, true, true, 0x789FA4},
        {"target in sequence 199", 199, 0, 0, 0, 0, true, true, 0x789FA4},
        {"target in sequence 95", 95, 0, 0, 0, 0, true, true, 0x789FA4},
        {"target in sequence 99", 99, 0, 0, 0, 0, true, true, 0x789FA4},
        {"target in sequence 198", 198, 0, 0, 0, 0, true, true, 0x789FA4},
        {"target in sequence 94", 94, 0, 0, 0, 0, true, true, 0x78A1E8},
        {"target in sequence 100", 100, 0, 0, 0, 0, true, true, 0x78A1E8},
        {"target in sequence 197", 197, 0, 0, 0, 0, true, true, 0x78A1E8},
        {"target in sequence 200", 200, 0, 0, 0, 0, true, true, 0x78A1E8},
        {"level 2 reaches 125", 10, -120, 0, 2, 0, true, true, 0x78A1E8},
        {"level 1 does not", 10, -120, 0, 1, 0, true, true, 0x789FA4},
        {"level 3 stays at 125", 10, -130, 0, 3, 0, true, true, 0x789FA4},
        {"level 4 reaches 150", 10, 0, -150, 4, 1, true, true, 0x78A4C4},
        {"a distance that is not a number", 10, NAN, 0, 4, 0, true, true, 0x789FA4},
        {"air only: ground subsequence stays", 10, 0, 0, 0, 0, false, true, 0x789FA4},
        {"air only: air subsequence triggers", 10, 0, 0, 0, 1, false, true, 0x78A4C4},
        {"ground only: air subsequence stays", 10, 0, 0, 0, 1, true, false, 0x789FA4},
        {"ground only: ground subsequence triggers", 10, 0, 0, 0, 0, true, false, 0x78A1E8},
    };
    for (const FrogCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_balance_world();
        nillo_options(balance_settings, true);
        // A trigger leaves for 0x78A1E8 from subsequence 0 when the ground option is on, or for
        // 0x78A4C4 from subsequence 1 when the air option is on. Otherwise the run resumes at
        // 0x789FA4.
        balance_settings.nillo_frog_god_instant_ground_trigger = c.ground;
        balance_settings.nillo_frog_god_instant_air_trigger = c.air;
        install();
        HostObject frog, target, owner;
        // The frog reaches the target through its opponent field and the skill level through its
        // owner.
        frog.set<uint32_t>(off::opponent, target.address());
        frog.set<uint32_t>(off::owner, owner.address());
        frog.set<uint16_t>(off::subsequence, c.subsequence);
        frog.set<float>(off::position_x, 300.0f);
        frog.set<float>(off::position_y, 50.0f);
        target.set<float>(off::position_x, 300.0f + c.dx);
        target.set<float>(off::position_y, 50.0f + c.dy);
        target.sequence(c.target_sequence);
        owner.set<uint8_t>(nillo::skill_level_6a8, c.level);
        nb::nillo_frog_god_continuation = 0x1234;
        auto r = run(0x789F9D, c.continuation, {.esi = frog.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, c.subsequence);  // the replayed subsequence load
    }
}

TEST_P(NilloHooks, ToadGodInvulnerabilityByLevelSubsequenceAndTick) {
    balance_settings.nillo_toad_god_inv_level = 2;
    balance_settings.nillo_toad_god_inv_active = true;
    balance_settings.nillo_toad_god_inv_active_duration = 10;
    install();
    struct Case {
        int8_t level;
        uint16_t subsequence;
        uint32_t tick;
        uint16_t after;
        int32_t threshold = 2;  // nillo_toad_god_inv_level
        bool active = true;     // nillo_toad_god_inv_active
    };
    // In these cases invulnerability 2 needs the level to reach the threshold. It is set in
    // subsequences 0, 1 and 6, or in subsequence 3 while the tick is below the duration of 10 and
    // the active option is on. Subsequences 2 and 5 get 0.
    const Case cases[] = {{2, 0, 50, 2}, {2, 1, 50, 2}, {2, 6, 50, 2}, {2, 2, 0, 0},  {2, 3, 9, 2},
                          {2, 3, 10, 0}, {1, 0, 0, 0},  {-1, 0, 0, 2}, {3, 5, 0, 0},
                          {2, 3, 9, 0, 2, false},            // the active window is an option of its own
                          {2, 3, 0xFFFFFFFF, 0},             // the tick is compared unsigned
                          {-1, 0, 0, 2, 300}, {127, 0, 0, 0, 300}};  // the level is sign-extended, then unsigned
    for (auto [site, resume] : {std::pair{0x770B2Cu, 0x770B31u}, {0x770DFCu, 0x770E01u}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int(c.level) << " " << c.subsequence << " " << c.tick << " "
                                            << c.threshold << " " << c.active);
            // The threshold and the active option change after install and still take effect, so
            // the body reads them from the settings on each run.
            balance_settings.nillo_toad_god_inv_level = c.threshold;
            balance_settings.nillo_toad_god_inv_active = c.active;
            sim::fake_host().reset();
            HostObject player;
            // The level byte is sign-extended and compared unsigned: -1 becomes 0xFFFFFFFF and
            // passes even a threshold of 300, while 127 fails it.
            player.set<int8_t>(nillo::skill_level_6a5, c.level);
            player.set<uint16_t>(off::subsequence, c.subsequence);
            player.set<uint32_t>(off::sequence_tick, c.tick);
            auto r = run(site, resume, {.ecx = player.address(), .esi = player.address()});
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(player.get<uint16_t>(nillo::invulnerability), c.after);
            // The call to game_routine_487ca0 that the stub replays runs once per case, with the
            // player as self.
            auto replayed = sim::fake_host().calls_to("game_routine_487ca0");
            ASSERT_EQ(replayed.size(), 1u);
            EXPECT_EQ(replayed[0].self, player.address());
        }
    }
}

TEST_P(NilloHooks, LongLimbsGuardLeavesInactiveObjectsFarAndReplaysTheCompare) {
    install();
    HostObject object;
    object.set<uint8_t>(nillo::field_194 + 1, 0xFF);  // the guard tests one byte
    // The code there reads the flags of the guard's test, whatever flags it had before the site.
    for (uint32_t flags : kEntryFlagStates) {
        // Every entry flag state must lead to the far target.
        auto far = run(0x78B33F, 0x78B784 + sim::kFlagReaderSize, {.esi = object.address(), .eflags = flags});
        ASSERT_TRUE(far.reached) << flags << " " << far.describe();
    }
    // With the guarded byte at 1, the stub resumes after replaying a test of field_36c, which sets
    // the zero flag only for 0.
    object.set<uint8_t>(nillo::field_194, 1);
    for (uint16_t v : {uint16_t{0}, uint16_t{3}}) {
        object.set<uint16_t>(nillo::field_36c, v);
        auto r = run(0x78B33F, 0x78B347, {.esi = object.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.flags() & fl::zero, v == 0 ? fl::zero : 0u);
    }
}

TEST_P(NilloHooks, JadeActivatesNearItsOwnerAfterTheDelay) {
    balance_settings.nillo_ancient_jade_activation_delay = 12;
    install();
    struct Case {
        uint16_t subsequence;
        uint8_t state;
        uint32_t tick;
        float dx;
        uint8_t after;
        float dy = 0;
        int32_t delay = 12;  // nillo_ancient_jade_activation_delay
    };
    // Activation needs subsequence 4, state 0, a tick at or past the delay, and a distance within
    // 150 over both axes. For example, 90 and 120 give √(8100 + 14400) = 150 and activate, while
    // 120.5 does not. State 2 stays 2.
    const Case cases[] = {{4, 0, 12, 150, 1},        {4, 0, 11, 0, 0}, {4, 0, 12, 150.5f, 0}, {3, 0, 12, 0, 0},
                          {4, 2, 12, 0, 2},          {4, 0, 12, 90, 1, 120},  // the distance takes both axes
                          {4, 0, 12, 90, 0, 120.5f},
                          {4, 0, 0xFFFFFFFF, 0, 1},  // the tick is compared unsigned ...
                          {4, 0, 50, 0, 0, 0, -1}};  // ... so a negative delay is never reached
    for (const Case& c : cases) {
        balance_settings.nillo_ancient_jade_activation_delay = c.delay;
        HostObject jade, owner;
        jade.set<uint32_t>(off::owner, owner.address());
        jade.set<uint16_t>(off::subsequence, c.subsequence);
        jade.set<uint8_t>(nillo::field_194, c.state);
        jade.set<uint32_t>(off::sequence_tick, c.tick);
        jade.set<float>(off::position_x, c.dx);
        jade.set<float>(off::position_y, c.dy);
        jade.set<uint32_t>(off::object_state, 5);
        auto r = run(0x78BCCC, 0x78BCD3, {.esi = jade.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(jade.get<uint8_t>(nillo::field_194), c.after)
            << c.subsequence << " " << c.tick << " " << c.dx << " " << c.dy << " " << c.delay;
        EXPECT_EQ(r.flags() & fl::zero, fl::zero);  // cmp dword [esi+0x190], 5 replayed
    }
}

TEST_P(NilloHooks, JadeCostSpendsSpiritAtEachSiteThenReplaysItsInstruction) {
    install();
    HostObject player, other;
    player.set<int8_t>(nillo::skill_level_6aa, -3);
    struct Site {
        uint32_t site, resume;
    };
    for (Site s : {Site{0x772FE2, 0x772FE9}, Site{0x773387, 0x77338E}, Site{0x7738A1, 0x7738A7}, Site{0x773B62, 0x773B67}}) {
        SCOPED_TRACE(testing::Message() << std::hex << s.site);
        sim::fake_host().reset();
        // Only at 0x773B62 does the replayed instruction come first. It is a call to
        // game_routine_464980 that takes the pushed 11 and the player as this, leaving esp 4
        // higher.
        bool call_first = s.site == 0x773B62;
        // Filling the stack with all ones makes the zero stored at 0x7738A1 visible.
        std::vector<uint32_t> stack(8, 0xFFFFFFFF);
        if (call_first) stack.insert(stack.begin(), 11);  // the argument the host pushed for its call
        // ecx holds another object: the body spends the spirit of the object in esi.
        uint32_t ecx = call_first ? player.address() : other.address();  // the replayed call needs its this
        auto r = run(s.site, s.resume, {.ecx = ecx, .esi = player.address(), .edi = 0xD1}, stack);
        ASSERT_TRUE(r.reached) << r.describe();
        auto seen = calls();
        std::vector<std::string> names;
        for (auto& c : seen) names.push_back(c.first);
        std::vector<std::string> want = {"game_routine_487870", "game_consume_spirit"};
        if (call_first) want.insert(want.begin(), "game_routine_464980");
        EXPECT_EQ(names, want);
        for (const sim::HostCall& c : sim::fake_host().calls) EXPECT_EQ(c.self, player.address()) << c.routine;
        // The body passes 50 to game_routine_487870, then 200 and 120 to game_consume_spirit.
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_487870")[0].args, std::vector<uint32_t>{50});
        EXPECT_EQ(sim::fake_host().calls_to("game_consume_spirit")[0].args, (std::vector<uint32_t>{200, 120}));
        if (s.site == 0x772FE2 || s.site == 0x773387) {
            // At the first two sites edi receives the skill byte sign-extended, -3 as 0xFFFFFFFD.
            EXPECT_EQ(r.regs.edi, static_cast<uint32_t>(-3));
        }
        if (s.site == 0x7738A1) {
            EXPECT_EQ(r.stack_word(6), 0u);  // fldz; fstp dword [esp+0x18]
        }
        EXPECT_EQ(r.regs.esp, r.entry_esp + (call_first ? 4 : 0));
    }
}

TEST_P(NilloHooks, NativeScourgeActivatesOnlyOnTheExactTick) {
    balance_settings.nillo_native_scourge_activation_delay = 20;
    install();
    // Activation needs the tick to equal the delay exactly: 20 sets field_194 to 4, while 19 and
    // 21 leave it at 0. The object state affects only the replayed compare.
    for (auto [tick, after] : {std::pair{20u, 4}, {21u, 0}, {19u, 0}}) {
        for (uint32_t state : {5u, 6u}) {
            HostObject scourge;
            scourge.set<uint32_t>(off::sequence_tick, tick);
            scourge.set<uint32_t>(off::object_state, state);
            auto r = run(0x78D554, 0x78D55B, {.esi = scourge.address()});
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(scourge.get<uint8_t>(nillo::field_194), after);
            EXPECT_EQ(r.flags() & fl::zero, state == 5 ? fl::zero : 0u);  // cmp dword [esi+0x190], 5 replayed
        }
    }
}

TEST_P(NilloHooks, SnakeRecoveryCallsSlot8AfterTheHostCall) {
    install();
    struct Case {
        uint16_t subsequence, frame;
        uint32_t tick;
        int16_t opponent_sequence;
        bool recovers;
    };
    // In these cases recovery needs subsequence 2, frame 0, a tick of at least 5, and an opponent
    // sequence from 50 to 94.
    const Case cases[] = {{2, 0, 5, 50, true},  {2, 0, 5, 94, true},  {2, 0, 4, 50, false}, {2, 1, 5, 50, false},
                          {1, 0, 5, 50, false}, {2, 0, 5, 95, false}, {2, 0, 5, 49, false},
                          {2, 0, 0xFFFFFFFF, 50, false}};  // the tick is compared signed
    for (auto [site, resume] : {std::pair{0x77A145u, 0x77A14Au}, {0x77A2B3u, 0x77A2B8u}}) {
        for (const Case& c : cases) {
            sim::fake_host().reset();
            HostObject player, opponent;
            player.set<uint32_t>(off::opponent, opponent.address());
            player.set<uint16_t>(off::subsequence, c.subsequence);
            player.set<uint16_t>(off::frame_index, c.frame);
            player.set<uint32_t>(off::sequence_tick, c.tick);
            opponent.sequence(c.opponent_sequence);
            auto r = run(site, resume, {.ecx = player.address(), .esi = player.address()});
            ASSERT_TRUE(r.reached) << r.describe();
            const auto& seen = sim::fake_host().calls;
            // game_routine_487ca0 always runs first; slot 8 follows only on recovery, with the
            // player as self.
            ASSERT_EQ(seen.size(), c.recovers ? 2u : 1u) << c.tick;
            EXPECT_EQ(seen[0].routine, "game_routine_487ca0");
            if (c.recovers) {
                EXPECT_EQ(seen[1].routine, "object_slot8");
                EXPECT_EQ(seen[1].self, player.address());
            }
        }
    }
}

TEST_P(NilloHooks, SimulatorCreatesFiveObjectsAcrossTheScreen) {
    // The host routine's answer, 123.25, becomes the y of every created object.
    sim::balance_host_answers().routine_4397f0 = 123.25f;
    install();
    for (int8_t d : {int8_t{1}, int8_t{-1}}) {
        sim::fake_host().reset();
        HostObject player;
        player.set<int8_t>(off::direction, d);
        player.set<float>(off::position_x, 640.5f);
        auto r = run(0x76BEE0, 0x76BF60, {.eax = 0xA, .esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, 0xAu);
        // The player's motion is set to gravity 0.75, speed_x 2 and speed_y 8.5, while eax keeps
        // its marker.
        EXPECT_EQ(player.get<float>(off::gravity), 0.75f);
        EXPECT_EQ(player.get<float>(off::speed_x), 2.0f);
        EXPECT_EQ(player.get<float>(off::speed_y), 8.5f);
        auto seen = sim::fake_host().calls;
        ASSERT_EQ(seen.size(), 7u);
        EXPECT_EQ(seen[0].routine, "game_routine_464980");
        EXPECT_EQ(seen[0].args, std::vector<uint32_t>{11});
        EXPECT_EQ(seen[1].routine, "game_routine_4397f0");
        EXPECT_EQ(seen[0].self, player.address());
        EXPECT_EQ(seen[1].self, player.address());
        // The objects sit at 930, 630, 330, 0 and −330 times d from the player's x, so d = −1
        // mirrors the row.
        const float xs[] = {640.5f + d * 930.0f, 640.5f + d * 630.0f, 640.5f + d * 330.0f, 640.5f, 640.5f - d * 330.0f};
        for (int i = 0; i < 5; ++i) {
            const auto& c = seen[2 + i];
            EXPECT_EQ(c.routine, "game_create_object");
            EXPECT_EQ(c.self, player.address());
            ASSERT_EQ(c.args.size(), 11u);
            std::vector<uint32_t> head(c.args.begin(), c.args.begin() + 5);
            // The leading arguments are 989, x and y as float bits, the direction sign-extended,
            // and -2. args[6] is 4, and the last four are the floats 75, 0, 8 and 1.
            EXPECT_EQ(head, (std::vector<uint32_t>{989, bits(xs[i]), bits(123.25f), static_cast<uint32_t>(int32_t{d}),
                                                   static_cast<uint32_t>(-2)}));
            EXPECT_EQ(c.args[6], 4u);
            std::vector<uint32_t> parameters(c.args.begin() + 7, c.args.end());
            EXPECT_EQ(parameters, (std::vector<uint32_t>{bits(75.0f), bits(0.0f), bits(8.0f), bits(1.0f)}));
        }
    }
}

TEST_P(NilloHooks, UndergroundDiveIsSkipped) {
    install();
    // The jump sends execution straight from 0x784870 to 0x7848C5, with eax untouched.
    auto r = run(0x784870, 0x7848C5, {.eax = 0xA, .esi = 0x5E});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0xAu);
}

}  // namespace
