// Jorvi's hook set: its byte map per gate, and every stub and body run from its site.
#include <algorithm>
#include <cmath>
#include <limits>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/characters/jorvi.h"
#include "nextvesk/balance/characters/jorvi_hooks.h"
#include "sim/runner/site_operands.h"
#include "set_gates.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace jorvi = host::offsets::jorvi;
namespace fl = hook::flags;
using S = BalanceSettings;

// Sets every Jorvi option to its on or off value in one place, so the fixture, the full byte-map
// test and the closed world all agree. Retain gravity is false in both modes, which leaves suspend
// as the only j6A gravity option that changes.
void jorvi_options(S& s, bool on) {
    s.jorvi_j6a_retain_gravity = false;
    s.jorvi_j6a_suspend_gravity = on;
    s.jorvi_icicle_sword_variable_hit_vector = on;
    s.jorvi_c_series_j2c_recoil = on;
    s.jorvi_c_series_2c_j2c_damage_scaling = on;
    s.jorvi_freezing_light_enable_c_version = on;
    s.jorvi_freezing_light_enable_multihit = on;
    s.jorvi_ice_kick_manual_control = on;
    s.jorvi_enable_bugfixes = on;
    s.jorvi_c_series_6c_j6c_activation_delay = on ? 12 : 0;
    s.jorvi_frost_pillars_persist_on_hit = on ? 2 : 0;
    s.jorvi_freeze_touch_me_b_spin_duration = on ? 41 : 0;
    s.jorvi_freeze_touch_me_c_spin_duration = on ? 300 : 0;  // the immediate takes the low byte
    s.jorvi_freezing_light_b_angle = on ? 30.0f : 0.0f;
    // The C angle and the multihit delay take the same value whether `on` is true or false. With
    // `on` false they still write nothing, because their rows are gated on the B angle and the
    // multihit flag, not on these values.
    s.jorvi_freezing_light_c_angle = 45.5f;
    s.jorvi_freezing_light_multihit_delay = 0x1234;
    s.jorvi_ice_charge_air_usable_level = on ? 3 : 0;
    s.jorvi_cold_sprinkler_speed = on ? 6.25f : 0.0f;
}

// Each test starts from the base set-up, then turns every option on. It then clears the remembered
// damage bases, so a damage-scaling run never scales from a base that an earlier test left behind.
class JorviHooks : public BalanceHookTest {
protected:
    void SetUp() override {
        BalanceHookTest::SetUp();
        jorvi_options(balance_settings, true);
        nb::jorvi_forget_damage_bases();
    }
};
BALANCE_MISALIGNED(JorviHooks);

// The check is strict and uses the magnitude: -0.02 and 30 pass, but 0.01 and 0.005 do not. That
// is why the "cold sprinkler 0.01" and "b angle 0.005" groups below expect no rows.
bool beyond_001(float v) { return std::fabs(v) > 0.01f; }

// Jorvi's rows for the options `s`, as the gates let them through.
std::vector<Expect> jorvi_writes(const S& s) {
    // Only the low byte of the option is written, so 300 becomes 0x2C and 7 stays 7. A one-byte
    // immediate cannot hold more.
    auto low = [](int32_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v)}; };
    std::vector<Expect> out;
    // Appends the rows only when the gate is true, in the order given. The expected map is
    // therefore the ungated jumps followed by each open group.
    auto group = [&out](bool gate, std::vector<Expect> rows) {
        if (gate) out.insert(out.end(), rows.begin(), rows.end());
    };
    bool angle = beyond_001(s.jorvi_freezing_light_b_angle);
    // These are the two j6A jumps. They have no gate, so every set of options, including the
    // closed world, expects them.
    group(true, {jump(0x6FA3D3), jump(0x6E6B5E)});
    int32_t delay = s.jorvi_c_series_6c_j6c_activation_delay;
    group(delay != 0, {fixed(0x6FFE54, low(delay)), fixed(0x700168, low(delay))});
    group(s.jorvi_c_series_j2c_recoil, {jump(0x6E9606)});
    group(s.jorvi_c_series_2c_j2c_damage_scaling, {jump(0x700D2D)});
    int32_t persist = s.jorvi_frost_pillars_persist_on_hit;
    group(persist != 0, {fixed(0x701A5D, low(persist)), fixed(0x7021AB, low(persist))});
    // The C-version rows need both the B angle gate and the C-version flag. With the flag alone,
    // or with an angle of 0.005, none of these six rows is written.
    group(angle && s.jorvi_freezing_light_enable_c_version,
          {jump(0x6FC428), fixed(0x6FCFE4, {0x01, 0x02, 0, 0}), fixed(0x6F584A, {5}), fixed(0x6F584C, {6}),
           fixed(0x6FADF5, {2}), fixed(0x6FADF7, {2})});
    group(angle, {jump(0x6EAC71), jump(0x6EACD8), jump(0x6EAEAD), jump(0x6EAF14)});
    // The delay is cut to 16 bits and written low byte first: 0x1234 becomes the bytes 0x34, 0x12.
    uint16_t multihit = static_cast<uint16_t>(s.jorvi_freezing_light_multihit_delay);
    group(s.jorvi_freezing_light_enable_multihit,
          {jump(0x713ED5), fixed(0x702B95, {static_cast<uint8_t>(multihit), static_cast<uint8_t>(multihit >> 8)})});
    int32_t b = s.jorvi_freeze_touch_me_b_spin_duration, c = s.jorvi_freeze_touch_me_c_spin_duration;
    group(b != 0, {fixed(0x6EDAFE, low(b)), fixed(0x6EDF2B, low(b))});
    group(c != 0, {fixed(0x6EDD21, low(c)), fixed(0x6EE171, low(c))});
    int32_t charge = s.jorvi_ice_charge_air_usable_level;
    group(charge != 0, {jump(0x6FCB1D), fixed(0x6FD2AF, low(charge)), fixed(0x6FD1CF, low(charge))});
    group(s.jorvi_ice_kick_manual_control, {jump(0x6EBD87), jump(0x6EC098)});
    group(s.jorvi_icicle_sword_variable_hit_vector, {jump(0x6EEF7C), jump(0x6EF295)});
    // The row holds the address of the live setting, not its value. The stub therefore reads
    // whatever the option holds at run time, as the cold sprinkler test checks by changing it
    // after install.
    group(beyond_001(s.jorvi_cold_sprinkler_speed), {pointer(0x6EFF5A, &nextvesk::balance_settings.jorvi_cold_sprinkler_speed)});
    // The jump at 0x6EC0DD, then the 23-byte run.
    group(s.jorvi_enable_bugfixes, {jump(0x6EC0DD), fixed(0x6F080D, std::vector<uint8_t>(23, 0x90))});
    return out;
}
// Registers the row builder at static initialisation. The bool is kept only so the call runs
// before any test.
const bool jorvi_registered = register_set_writes("jorvi", jorvi_writes);

// The closed world for this set: every option off, so only the two ungated jumps remain.
void close_jorvi(Settings& s) { jorvi_options(s, false); }

// Starts from the closed world, opens every option, installs, and checks the byte map and that
// installation reported no faults. It also checks the angle cells the install derived, for example
// a B angle of 30 giving a negated cell of -30.
TEST(JorviByteMap, EveryOptionOnWritesEveryRowAsTheTableSays) {
    closed_world(close_jorvi);
    jorvi_options(balance_settings, true);
    nextvesk::install_balance_patches();
    expect_byte_map(always_written());
    EXPECT_TRUE(nb::install_faults().empty());
    EXPECT_EQ(hook::read_bytes(0x6EDD21, 1)[0], 0x2C);  // 300's low byte
    EXPECT_EQ(nb::jorvi_b_angle, 30.0f);
    EXPECT_EQ(nb::jorvi_negated_b_angle, -30.0f);
    EXPECT_EQ(nb::jorvi_c_angle, 45.5f);
    EXPECT_EQ(nb::jorvi_negated_c_angle, -45.5f);
    EXPECT_EQ(nb::jorvi_ice_charge_level, 3);
    // Resets the world so the next test does not inherit the installed patches.
    reset_balance_world();
}

// Each gate alone writes its own rows and no other row of the set; with every option off only the
// two j6A jumps are left.
TEST(JorviByteMap, EachOptionWritesOnlyItsOwnRows) {
    // These two rows must appear in every group's result, whatever the gate.
    const std::vector<uint32_t> ungated = {0x6FA3D3, 0x6E6B5E};
    const std::vector<uint32_t> angles = {0x6EAC71, 0x6EACD8, 0x6EAEAD, 0x6EAF14};
    std::vector<uint32_t> c_version = {0x6FC428, 0x6FCFE4, 0x6F584A, 0x6F584C, 0x6FADF5, 0x6FADF7};
    // The C-version group also writes the four angle rows, because its gate needs the B angle to
    // be open.
    c_version.insert(c_version.end(), angles.begin(), angles.end());
    // Each group sets one option on top of the closed world and lists the only addresses that may
    // then differ from the ungated rows.
    const std::vector<GateGroup> groups = {
        {"nothing", [](S&) {}, {}},
        {"j6c delay", [](S& s) { s.jorvi_c_series_6c_j6c_activation_delay = 5; }, {0x6FFE54, 0x700168}},
        {"recoil", [](S& s) { s.jorvi_c_series_j2c_recoil = true; }, {0x6E9606}},
        {"damage scaling", [](S& s) { s.jorvi_c_series_2c_j2c_damage_scaling = true; }, {0x700D2D}},
        {"frost pillars", [](S& s) { s.jorvi_frost_pillars_persist_on_hit = 1; }, {0x701A5D, 0x7021AB}},
        {"b angle", [](S& s) { s.jorvi_freezing_light_b_angle = -0.02f; }, angles},
        {"b angle and C version", [](S& s) {
             // 0.02 just clears the 0.01 threshold, so both the angle gate and the C-version gate
             // open.
             s.jorvi_freezing_light_b_angle = 0.02f;
             s.jorvi_freezing_light_enable_c_version = true;
         }, c_version},
        {"C version alone", [](S& s) { s.jorvi_freezing_light_enable_c_version = true; }, {}},
        {"C version, b angle 0.005", [](S& s) {
             // The same flag with 0.005 writes nothing, which shows that the angle threshold, not
             // the flag, holds this group shut.
             s.jorvi_freezing_light_b_angle = 0.005f;
             s.jorvi_freezing_light_enable_c_version = true;
         }, {}},
        {"multihit", [](S& s) { s.jorvi_freezing_light_enable_multihit = true; }, {0x713ED5, 0x702B95}},
        {"b spin", [](S& s) { s.jorvi_freeze_touch_me_b_spin_duration = 7; }, {0x6EDAFE, 0x6EDF2B}},
        {"c spin", [](S& s) { s.jorvi_freeze_touch_me_c_spin_duration = 7; }, {0x6EDD21, 0x6EE171}},
        {"ice charge", [](S& s) { s.jorvi_ice_charge_air_usable_level = 1; }, {0x6FCB1D, 0x6FD2AF, 0x6FD1CF}},
        {"ice kick", [](S& s) { s.jorvi_ice_kick_manual_control = true; }, {0x6EBD87, 0x6EC098}},
        {"hit vector", [](S& s) { s.jorvi_icicle_sword_variable_hit_vector = true; }, {0x6EEF7C, 0x6EF295}},
        {"cold sprinkler", [](S& s) { s.jorvi_cold_sprinkler_speed = -0.5f; }, {0x6EFF5A}},
        {"cold sprinkler 0.01", [](S& s) { s.jorvi_cold_sprinkler_speed = 0.01f; }, {}},
        {"bugfixes", [](S& s) { s.jorvi_enable_bugfixes = true; }, {0x6EC0DD, 0x6F080D}},
        {"retain and suspend gravity", [](S& s) {
             // The gravity options write no row. They only change what the j6A stub bodies do at
             // run time.
             s.jorvi_j6a_retain_gravity = true;
             s.jorvi_j6a_suspend_gravity = true;
         }, {}},
    };
    for (const GateGroup& g : groups) expect_group_writes_its_rows(jorvi_writes, g, ungated, close_jorvi);
    reset_balance_world();
}

// Runs from the site to its resume address. Gravity becomes 0.4 unless retain is set, in which
// case 2.0 stays. The speeds are scaled by the slowdown coefficients: 8 × 0.5 = 4 and -4 × 0.25 =
// -1.
TEST_P(JorviHooks, J6aStartReplacesTheHostRange) {
    balance_settings.jorvi_j6a_initial_gravity = 0.4f;
    balance_settings.jorvi_j6a_slowdown_coefficient_x = 0.5f;
    balance_settings.jorvi_j6a_slowdown_coefficient_y = 0.25f;
    install();
    for (bool retain : {false, true}) {
        balance_settings.jorvi_j6a_retain_gravity = retain;
        HostObject p;
        p.set<uint32_t>(off::object_state, 7);
        p.set<float>(off::gravity, 2.0f);
        p.set<float>(off::speed_x, 8.0f);
        p.set<float>(off::speed_y, -4.0f);
        // Carry is set on entry, so the check below proves the stub gives back the caller's
        // arithmetic flags, and eax 0xA comes back unchanged.
        auto r = run(0x6FA3D3, 0x6FA415, {.eax = 0xA, .esi = p.address(), .eflags = 0x202 | fl::carry});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(p.get<uint8_t>(jorvi::field_194), 1);
        EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);  // nor did the host range run
        EXPECT_EQ(p.get<uint8_t>(jorvi::field_7f4), 1);
        EXPECT_EQ(p.get<float>(off::gravity), retain ? 2.0f : 0.4f);
        EXPECT_EQ(p.get<float>(off::speed_x), 4.0f);
        EXPECT_EQ(p.get<float>(off::speed_y), -1.0f);
        EXPECT_EQ(r.regs.eax, 0xAu);
        EXPECT_EQ(r.flags() & kArithmetic, fl::carry);
    }
}

// With an onset of 3, a suspended fall starts at frame 3, not at frame 2. When it falls, speed_y
// drops by the gravity: 3.0 - 0.5 = 2.5. Without suspend it falls from frame 0.
TEST_P(JorviHooks, J6aGravityWaitsForItsOnsetOnlyWhenSuspended) {
    balance_settings.jorvi_j6a_gravity_onset = 3;
    install();
    struct Case {
        bool suspend;
        uint16_t frame;
        bool falls;
    };
    // The frame index is sign-extended and compared unsigned: frame -1 is past any onset.
    for (Case c : {Case{true, 2, false}, Case{true, 3, true}, Case{true, 0xFFFF, true}, Case{false, 0, true}}) {
        balance_settings.jorvi_j6a_suspend_gravity = c.suspend;
        HostObject p;
        p.set<uint16_t>(off::frame_index, c.frame);
        p.set<float>(off::gravity, 0.5f);
        p.set<float>(off::speed_y, 3.0f);
        auto r = run(0x6E6B5E, 0x6E6B72, {.ecx = 0x77, .esi = p.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(p.get<float>(off::speed_y), c.falls ? 2.5f : 3.0f) << c.suspend << " " << c.frame;
        EXPECT_EQ(r.regs.ecx, p.address());  // mov ecx, esi
        EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);
    }
}

// On tick 0 the recoil velocity is added to the speed, 2 + -5 = -3, and gravity is replaced by
// 0.6. On tick 1 neither changes. Both ticks still store edi (0x33) as the object state.
TEST_P(JorviHooks, J2cRecoilOnAFramesFirstTickThenTheStateStore) {
    balance_settings.jorvi_c_series_j2c_recoil_velocity_x = -5.0f;
    balance_settings.jorvi_c_series_j2c_recoil_gravity = 0.6f;
    install();
    for (uint16_t tick : {uint16_t{0}, uint16_t{1}}) {
        HostObject o;
        o.set<uint16_t>(off::frame_tick, tick);
        o.set<float>(off::speed_x, 2.0f);
        o.set<float>(off::gravity, 0.1f);
        auto r = run(0x6E9606, 0x6E960C, {.esi = o.address(), .edi = 0x33});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(o.get<float>(off::speed_x), tick == 0 ? -3.0f : 2.0f);
        EXPECT_EQ(o.get<float>(off::gravity), tick == 0 ? 0.6f : 0.1f);
        EXPECT_EQ(o.get<uint32_t>(off::object_state), 0x33u);
    }
}

// Mirrors the stub's precision step by step. The ratio is divided by 1.9 in float, the power is
// taken in double, the product is formed in float, and the result is truncated. For 3.8:
// 2^0.8509035 ≈ 1.8036, so 1000 becomes about 1803.
uint16_t expected_scaling(uint16_t base, float ratio) {
    double grown = std::pow(static_cast<double>(ratio / 1.9f), static_cast<double>(0.8509035f));
    return static_cast<uint16_t>(std::trunc(static_cast<float>(base) * static_cast<float>(grown)));
}

TEST_P(JorviHooks, DamageScalingGrowsEachHitFromItsOwnBase) {
    install();
    // The exponent is the float value of sin(45 radians), 0.8509035, the same constant that
    // expected_scaling uses.
    EXPECT_EQ(nb::kJorviDamageExponent, static_cast<float>(std::sin(45.0)));
    HostObject attack, record_a, record_b, owner;
    attack.set<uint32_t>(off::owner, owner.address());
    attack.set<float>(jorvi::charge_ratio, 3.8f);
    record_a.set<uint16_t>(jorvi::hit_damage, 1000);
    record_b.set<uint16_t>(jorvi::hit_damage, 40);
    // Points the attack at the given record and runs the site once. The damage base is kept per
    // record, so hitting the same record again rescales its first damage, not the already scaled
    // one.
    auto hit = [&](HostObject& record) {
        attack.set<uint32_t>(jorvi::hit_record, record.address());
        auto r = run(0x700D2D, 0x700D33, {.esi = attack.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, owner.address());  // mov eax, [esi+0x398]
    };
    const uint16_t a = expected_scaling(1000, 3.8f);
    EXPECT_GT(a, 1000);
    hit(record_a);
    EXPECT_EQ(record_a.get<uint16_t>(jorvi::hit_damage), a);
    // The same record again: scaled from 1000 once more, never from the scaled value.
    hit(record_a);
    EXPECT_EQ(record_a.get<uint16_t>(jorvi::hit_damage), a);
    // Another hit keeps its own base rather than the first hit's.
    hit(record_b);
    EXPECT_EQ(record_b.get<uint16_t>(jorvi::hit_damage), expected_scaling(40, 3.8f));
    // The host writing the record anew starts a new base.
    record_a.set<uint16_t>(jorvi::hit_damage, 200);
    hit(record_a);
    EXPECT_EQ(record_a.get<uint16_t>(jorvi::hit_damage), expected_scaling(200, 3.8f));
    // The base remembered for record_a is now the host's new value of 200, not the first 1000.
    EXPECT_EQ(nb::jorvi_damage_base_of(record_a.bytes), 200);
}

// Each case clears the remembered bases first. NaN and negative ratios have no real power, so the
// damage stays. A ratio of 0 gives 0. A huge ratio clamps to 65535. A ratio of 1.9 gives a factor
// of 1. The last case depends on dividing in single precision.
TEST_P(JorviHooks, DamageScalingKeepsTheBaseForRatiosWithoutAResult) {
    install();
    struct Case {
        float ratio;
        uint16_t damage, after;
    };
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 500, 500},
                          {-1.0f, 500, 500},  // pow of a negative: not a number
                          {0.0f, 500, 0},
                          {1.0e30f, 500, 65535},  // clamped, not wrapped
                          {1.9f, 500, 500},
                          {1.22315967f, 1555, 1069}};  // r / 1.9 in single precision: in double it gives 1068
    for (const Case& c : cases) {
        nb::jorvi_forget_damage_bases();
        HostObject attack, record;
        attack.set<uint32_t>(jorvi::hit_record, record.address());
        attack.set<float>(jorvi::charge_ratio, c.ratio);
        record.set<uint16_t>(jorvi::hit_damage, c.damage);
        auto r = run(0x700D2D, 0x700D33, {.esi = attack.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(record.get<uint16_t>(jorvi::hit_damage), c.after) << c.ratio;
    }
    HostObject no_record;  // a null hit record is left alone
    auto r = run(0x700D2D, 0x700D33, {.esi = no_record.address()});
    ASSERT_TRUE(r.reached) << r.describe();
}

// State 4 pushes 0x1FF and any other state pushes 0x1FE. Exactly one 4-byte push is made, and the
// zero and carry flags the caller set survive the stub.
TEST_P(JorviHooks, CVersionPushesItsSequenceAndKeepsTheFlags) {
    install();
    for (auto [state, pushed] : {std::pair{uint8_t{4}, 0x1FFu}, {uint8_t{3}, 0x1FEu}, {uint8_t{0}, 0x1FEu}}) {
        for (uint32_t flags : {0x202u, 0x202u | fl::zero | fl::carry}) {
            HostObject p;
            p.set<uint8_t>(jorvi::state_7c8, state);
            p.set<uint8_t>(jorvi::state_7c8 + 1, 4);  // one byte is tested
            auto r = run(0x6FC428, 0x6FC42D, {.esi = p.address(), .eflags = flags});
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
            EXPECT_EQ(r.stack_word(0), pushed) << int(state);
            EXPECT_EQ(r.flags() & kArithmetic, flags & kArithmetic);
        }
    }
}

// Each site compares the low byte of the sequence with its marker. A match loads the C angle cell,
// and anything else loads the B cell; the first and third sites take the negated cells. So 0x2FF
// picks C at the first two sites, 0x201 picks C at the last two, and 0x300 picks B everywhere.
TEST_P(JorviHooks, AngleStubsLoadTheCellForTheSequence) {
    install();
    struct Site {
        uint32_t site, resume;
        uint8_t c_marker;
        float c, b;
    };
    const Site sites[] = {{0x6EAC71, 0x6EAC77, 0xFF, -45.5f, -30.0f},
                          {0x6EACD8, 0x6EACDE, 0xFF, 45.5f, 30.0f},
                          {0x6EAEAD, 0x6EAEB3, 1, -45.5f, -30.0f},
                          {0x6EAF14, 0x6EAF1A, 1, 45.5f, 30.0f}};
    for (const Site& s : sites) {
        for (int16_t sequence : {int16_t(0x2FF), int16_t(0x201), int16_t(0x300)}) {
            HostObject p;
            p.sequence(sequence);
            bool c = (sequence & 0xFF) == s.c_marker;
            auto r = run(s.site, s.resume, {.esi = p.address(), .eflags = 0x202 | fl::sign | fl::overflow});
            ASSERT_TRUE(r.reached) << r.describe();
            ASSERT_TRUE(r.st0.has_value());
            EXPECT_EQ(static_cast<float>(*r.st0), c ? s.c : s.b) << std::hex << s.site << " " << sequence;
            // Exactly one value is left on the FPU stack, with the flags and esp as they were on
            // entry.
            EXPECT_EQ(r.fpu_depth, 1);
            EXPECT_EQ(r.flags() & kArithmetic, fl::sign | fl::overflow);
            EXPECT_EQ(r.regs.esp, r.entry_esp);
        }
    }
}

// The owner's signed level picks one of the five hit counts by its mathematical remainder mod 5: 7
// gives 2, -1 gives 4 and -128 gives 2. Only the low byte of the count is stored, and field_36c is
// cleared.
TEST_P(JorviHooks, MultihitTakesTheHitCountOfTheOwnersLevel) {
    balance_settings.jorvi_freezing_light_hit_count_at_level_0 = 10;
    balance_settings.jorvi_freezing_light_hit_count_at_level_1 = 11;
    balance_settings.jorvi_freezing_light_hit_count_at_level_2 = 0x10C;  // the low byte is stored
    balance_settings.jorvi_freezing_light_hit_count_at_level_3 = 13;
    balance_settings.jorvi_freezing_light_hit_count_at_level_4 = 14;
    install();
    // A negative level takes the mathematical remainder, never an index before the five.
    for (auto [level, count] : {std::pair{int8_t{0}, 10}, {int8_t{2}, 0x0C}, {int8_t{7}, 0x0C}, {int8_t{-1}, 14},
                                {int8_t{-128}, 12}}) {
        HostObject o, owner;
        o.set<uint32_t>(off::owner, owner.address());
        o.set<uint16_t>(jorvi::field_36c, 9);
        owner.set<int8_t>(jorvi::skill_level_6ac, level);
        auto r = run(0x713ED5, 0x713EDC, {.esi = o.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(o.get<uint8_t>(jorvi::field_194), count) << int(level);
        EXPECT_EQ(o.get<uint16_t>(jorvi::field_36c), 0);
        EXPECT_EQ(o.get<uint32_t>(off::object_state), 0u);
    }
    // With no owner set, the stub changes nothing, and field_36c keeps its 9.
    HostObject orphan;
    orphan.set<uint16_t>(jorvi::field_36c, 9);
    auto r = run(0x713ED5, 0x713EDC, {.esi = orphan.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(orphan.get<uint16_t>(jorvi::field_36c), 9);
}

// The option level 3 is compared as 2. Skill 2 gives zero, skill 1 gives carry and sign (1 - 2 =
// -1), and skill 5 gives no arithmetic flag. eax is unchanged.
TEST_P(JorviHooks, IceChargeComparesTheLevelBelowTheOption) {
    install();  // level 3: compared with 2
    for (auto [skill, flags] : {std::pair{uint8_t{2}, fl::zero}, {uint8_t{1}, fl::carry | fl::sign}, {uint8_t{5}, 0u}}) {
        HostObject p;
        p.set<uint8_t>(jorvi::skill_level_6a9, skill);
        auto r = run(0x6FCB1D, 0x6FCB23, {.eax = 0xABCDEF07, .esi = p.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.flags() & kArithmetic, flags) << int(skill);
        EXPECT_EQ(r.regs.eax, 0xABCDEF07u);
    }
}

// With a speed of 10, subsequence 1 with input -1 moves position_x to 90, and subsequence 2 with
// input 5 moves it to 105, half the speed. Zero input, or subsequences 0, 3 and 0x8001, leave it
// at 100.
TEST_P(JorviHooks, IceKickMovesFullSpeedBackAndHalfForward) {
    balance_settings.jorvi_ice_kick_manual_control_speed = 10.0f;
    install();
    struct Case {
        uint16_t subsequence;
        int8_t input;
        float x;
    };
    const Case cases[] = {{1, -1, 90.0f}, {2, 5, 105.0f}, {1, 0, 100.0f}, {0, -1, 100.0f}, {3, 1, 100.0f},
                            {0x8001, -1, 100.0f}};  // zero-extended into eax
    for (auto [site, resume] : {std::pair{0x6EBD87u, 0x6EBD8Eu}, {0x6EC098u, 0x6EC09Fu}}) {
        for (const Case& c : cases) {
            HostObject p;
            p.set<uint16_t>(off::subsequence, c.subsequence);
            p.set<int8_t>(jorvi::horizontal_input, c.input);
            p.set<float>(off::position_x, 100.0f);
            auto r = run(site, resume, {.esi = p.address()});
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(p.get<float>(off::position_x), c.x) << c.subsequence << " " << int(c.input);
            // The low word 1 of 0x8001 does not count as subsequence 1, because the whole word is
            // compared.
            EXPECT_EQ(r.regs.eax, c.subsequence);  // movzx eax, word [esi+0x13E]
        }
    }
}

TEST_P(JorviHooks, HitVectorBySequenceAndTick) {
    install();
    struct Case {
        int16_t sequence;
        uint16_t subsequence;
        uint32_t tick;
        float x, y;
    };
    // -7 marks any vector field that the stub must not write.
    const float untouched = -7.0f;
    // The cases are traced per sequence and tick. 571 gives (10, 25) at tick 0 and a y of 0 at
    // tick 11. From tick 1 through 5, y is the object's speed_y of 2.5. A tick of 0xFFFFFFFF is
    // -1, so only x is written.
    const Case cases[] = {
        {571, 1, 0, 10.0f, 25.0f}, {571, 1, 11, 10.0f, 0.0f},  {570, 3, 0, 15.0f, 10.0f},
        {572, 1, 3, 15.0f, 2.5f},  {573, 1, 6, 10.0f, 5.0f},   {573, 1, 10, 10.0f, 5.0f},
        {572, 1, 1, 15.0f, 2.5f},  {570, 1, 5, 15.0f, 2.5f},  // the speed from tick 1 through tick 5
        {600, 1, 0, untouched, untouched}, {600, 1, 7, untouched, 5.0f},
        {571, 2, 0, untouched, untouched},  // other subsequences are left alone
        {571, 1, 0xFFFFFFFF, 10.0f, untouched},  // the tick is signed
    };
    for (auto [site, resume] : {std::pair{0x6EEF7Cu, 0x6EEF82u}, {0x6EF295u, 0x6EF29Bu}}) {
        for (const Case& c : cases) {
            HostObject p, record;
            p.sequence(c.sequence);
            p.set<uint16_t>(off::subsequence, c.subsequence);
            p.set<uint32_t>(off::sequence_tick, c.tick);
            p.set<float>(off::speed_y, 2.5f);
            p.set<uint32_t>(jorvi::hit_record, record.address());
            record.set<float>(jorvi::hit_vector_x, untouched);
            record.set<float>(jorvi::hit_vector_y, untouched);
            auto r = run(site, resume, {.esi = p.address()});
            ASSERT_TRUE(r.reached) << r.describe();
            SCOPED_TRACE(testing::Message() << c.sequence << " " << c.subsequence << " " << c.tick);
            EXPECT_EQ(record.get<float>(jorvi::hit_vector_x), c.x);
            EXPECT_EQ(record.get<float>(jorvi::hit_vector_y), c.y);
            EXPECT_EQ(r.regs.eax, c.tick);  // mov eax, [esi+0x144]
        }
        // A record of zero must still let the run reach the resume address without writing
        // anything.
        HostObject no_record;
        no_record.sequence(571);
        no_record.set<uint16_t>(off::subsequence, 1);
        ASSERT_TRUE(run(site, resume, {.esi = no_record.address()}).reached);
    }
}

// The object's first dword points at a method table. edx gets the table, eax its entry at offset
// 12 (0xC0DE), and the push is 5 in subsequence 4 but 4 in subsequence 3.
TEST_P(JorviHooks, RepairPushesFiveInSubsequenceFour) {
    install();
    HostObject p;
    const uint32_t method_table[4] = {0, 0, 0, 0xC0DE};
    p.set<uint32_t>(0, u32(method_table));
    for (auto [sub, pushed] : {std::pair{uint16_t{4}, 5u}, {uint16_t{3}, 4u}}) {
        p.set<uint16_t>(off::subsequence, sub);
        auto r = run(0x6EC0DD, 0x6EC0E4, {.esi = p.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.stack_word(0), pushed);
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        EXPECT_EQ(r.regs.edx, u32(method_table));
        EXPECT_EQ(r.regs.eax, 0xC0DEu);
    }
}

// The setting is changed after install, and st0 still shows 8.5, so the stub reads the live
// option. The second run covers all 23 bytes of the replaced run (0x6F0824 - 0x6F080D = 0x17) and
// leaves the object state at zero.
TEST_P(JorviHooks, ColdSprinklerReadsTheLiveOptionAndTheRunIsEmptied) {
    install();
    balance_settings.jorvi_cold_sprinkler_speed = 8.5f;  // read where it stands, not copied
    auto r = run(0x6EFF5A - 2, 0x6EFF5A + 4, {});
    ASSERT_TRUE(r.reached) << r.describe();
    ASSERT_TRUE(r.st0.has_value());
    EXPECT_EQ(static_cast<float>(*r.st0), 8.5f);
    HostObject p;
    auto emptied = run(0x6F080D, 0x6F0824, {.esi = p.address()});
    ASSERT_TRUE(emptied.reached) << emptied.describe();
    EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);
}

}  // namespace
