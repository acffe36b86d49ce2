// Gilmo's hook set: its rows by gate, the computed delays, and every stub and body run from its
// site.
#include "host/characters/gilmo.h"
#include "host/player_fields.h"
#include "nextvesk/balance/characters/gilmo_hooks.h"
#include "set_gates.h"

#include <algorithm>
#include "sim/host/host_character_routines.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::gilmo;
namespace site = host::sites::gilmo;
using Calls = std::vector<std::pair<std::string, std::vector<uint32_t>>>;

const uint32_t kRecoilOperands[] = {0x5D1A26, 0x5D1D13, 0x5D1FB2, 0x5D1A32, 0x5D1D1F,
                                    0x5D1FBE, 0x5D1A3E, 0x5D1D2B, 0x5D1FCA};
// The recoil gate's `removed` list: when recoil is disabled, all nine operand rows give way to the
// nop runs.
const std::vector<uint32_t> kRecoilDrops(std::begin(kRecoilOperands), std::end(kRecoilOperands));

// Clamps a computed delay to 0..127. For example, 60 - 3 × 75 = -165 becomes 0, and 200 becomes
// 127.
uint8_t delay_byte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

// Gilmo's rows for the options `s`, as his gates let them through.
std::vector<Expect> gilmo_writes(const BalanceSettings& s) {
    // Pointer rows take their addresses from the live settings, not from `s`, because the host
    // reads those cells while it runs.
    auto& live = balance_settings;
    std::vector<Expect> out = {
        pointer(0x5CC884, &live.gilmo_dash_speed_init), pointer(0x5CC80E, &live.gilmo_dash_speed_hold),
        pointer(0x5CDA15, &live.gilmo_flight_speed),
    };
    add_group(out, s.gilmo_j66_enable_turning, {jump(0x5CD040)});
    add_group(out, s.gilmo_j44_enable_turning, {fixed(0x5CD218, {0})});
    add_group(out, s.gilmo_j2a_enable_multihit, {jump(0x5DD8F9), jump(0x5CF4EC)});
    add_group(out, true, {pointer(0x5D02E4, &live.gilmo_b_series_bullet_speed_2b)});
    add_group(out, s.gilmo_c_series_retain_momentum, {nop_run(0x5DDAE2, 6), nop_run(0x5DDAEA, 6), nop_run(0x5DDAFA, 18)});
    add_group(out, s.gilmo_c_series_disable_recoil, {nop_run(0x5D1A24, 36), nop_run(0x5D1D11, 36), nop_run(0x5D1FB0, 36)});
    const float* recoil[] = {&live.gilmo_c_series_recoil_x, &live.gilmo_c_series_recoil_y, &live.gilmo_c_series_recoil_gravity};
    // The operand rows are written only while recoil stays enabled, because the nop runs otherwise
    // cover them.
    for (int i = 0; i < 9; ++i) add_group(out, !s.gilmo_c_series_disable_recoil, {pointer(kRecoilOperands[i], recoil[i / 3])});
    // The distances are written as 4-byte little-endian values, each to two sites.
    add_group(out, true,
              {fixed(0x5D23F7, le32(s.gilmo_gelkovan_b_distance)), fixed(0x5D2660, le32(s.gilmo_gelkovan_b_distance)),
               fixed(0x5D2532, le32(s.gilmo_gelkovan_c_distance)), fixed(0x5D2819, le32(s.gilmo_gelkovan_c_distance))});
    add_group(out, s.gilmo_gelkovan_manual_control, {jump(0x5E2539)});
    add_group(out, true,
              {jump(0x5E28A2),
               fixed(0x5D2D37, le32(s.gilmo_bewitching_bait_b_offset_x)), fixed(0x5D3282, le32(s.gilmo_bewitching_bait_b_offset_x)),
               pointer(0x5D2D2A, &nb::once_int_widened<&BalanceSettings::gilmo_bewitching_bait_b_offset_y>()), pointer(0x5D3275, &nb::once_int_widened<&BalanceSettings::gilmo_bewitching_bait_b_offset_y>()),
               fixed(0x5D2ECE, le32(s.gilmo_bewitching_bait_c_offset_x)), fixed(0x5D3487, le32(s.gilmo_bewitching_bait_c_offset_x)),
               pointer(0x5D2EC5, &nb::once_int_widened<&BalanceSettings::gilmo_bewitching_bait_c_offset_y>()), pointer(0x5D347E, &nb::once_int_widened<&BalanceSettings::gilmo_bewitching_bait_c_offset_y>())});
    add_group(out, s.gilmo_manji_parasol_active_while_holding, {jump(0x5EBEED)});
    // This gate is inverted: the jump is written only when multiple C instances are off.
    add_group(out, !s.gilmo_eye_of_changes_multiple_c_instances, {jump(0x5E4C06)});
    add_group(out, s.gilmo_ride_the_waves_enable_jc_version, {jump(0x5E0690)});
    add_group(out, s.gilmo_butterfly_in_the_zen_temple_skillcard_c_version, {fixed(0x5DF0DD, le32(0x209))});
    add_group(out, s.gilmo_butterfly_in_the_zen_temple_cancelable_on_hit,
              {{Expect::call_to, 0x5DF9D3, {}, u32(reinterpret_cast<const void*>(&nb::gilmo_butterfly_call))}});
    // Level 2 leaves the host bytes alone. Any other level, such as 3, writes its low byte at both
    // sites.
    add_group(out, s.gilmo_ride_the_waves_bigger_gap_at_level != 2,
              {fixed(0x5D4DA8, low8(s.gilmo_ride_the_waves_bigger_gap_at_level)),
               fixed(0x5D500C, low8(s.gilmo_ride_the_waves_bigger_gap_at_level))});
    // The delay bytes are max - 3·delta and max - delta, each clamped. For example, max 60 and
    // delta 10 give 30 and 50.
    int32_t max = s.gilmo_border_between_brains_and_feet_c_delay_max;
    int32_t delta = s.gilmo_border_between_brains_and_feet_c_delay_delta;
    add_group(out, true,
              {fixed(0x5D4B61, {delay_byte(max - 3 * delta)}), fixed(0x5D4B84, {delay_byte(max - delta)}), jump(0x5D4B6C),
               pointer(0x5D72EE, &nb::once_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>()), pointer(0x5D730C, &nb::once_minus_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>()),
               fixed(0x5D79F9, le32(s.gilmo_flesh_dismantler_c_delay_at_level_1)),
               fixed(0x5D7A00, le32(s.gilmo_flesh_dismantler_c_delay_at_level_2)),
               fixed(0x5D7A0A, le32(s.gilmo_flesh_dismantler_c_delay_at_level_3)),
               fixed(0x5D7A14, le32(s.gilmo_flesh_dismantler_c_delay_at_level_4)),
               pointer(0x5E6F1F, &live.gilmo_dosk_initial_vector_x), pointer(0x5E6F2C, &live.gilmo_dosk_initial_vector_y)});
    return out;
}
const bool gilmo_registered = register_set_writes("gilmo", gilmo_writes);

// Every gilmo row written with its gates closed.
std::vector<uint32_t> gilmo_ungated() {
    // These must match gilmo_writes with every gate closed. That includes the nine recoil
    // operands, since a closed recoil gate keeps them.
    std::vector<uint32_t> sites = {0x5CC884, 0x5CC80E, 0x5CDA15, 0x5D02E4, 0x5D23F7, 0x5D2660, 0x5D2532, 0x5D2819,
                                   0x5E28A2, 0x5D2D37, 0x5D3282, 0x5D2D2A, 0x5D3275, 0x5D2ECE, 0x5D3487, 0x5D2EC5,
                                   0x5D347E, 0x5D4B61, 0x5D4B84, 0x5D4B6C, 0x5D72EE, 0x5D730C, 0x5D79F9, 0x5D7A00,
                                   0x5D7A0A, 0x5D7A14, 0x5E6F1F, 0x5E6F2C};
    sites.insert(sites.end(), std::begin(kRecoilOperands), std::end(kRecoilOperands));
    return sites;
}

const SetGates kGilmo = {
    [](BalanceSettings& s, bool open) {
        s.gilmo_j66_enable_turning = open;
        s.gilmo_j44_enable_turning = open;
        s.gilmo_j2a_enable_multihit = open;
        s.gilmo_c_series_retain_momentum = open;
        s.gilmo_c_series_disable_recoil = open;
        s.gilmo_gelkovan_manual_control = open;
        s.gilmo_manji_parasol_active_while_holding = open;
        // Opening this gate sets the option false, because its jump is written only while the
        // option is false.
        s.gilmo_eye_of_changes_multiple_c_instances = !open;
        s.gilmo_ride_the_waves_enable_jc_version = open;
        s.gilmo_butterfly_in_the_zen_temple_skillcard_c_version = open;
        s.gilmo_butterfly_in_the_zen_temple_cancelable_on_hit = open;
        // A closed gate means level 2, which writes no rows; an open one means 3, which adds the
        // two level bytes.
        s.gilmo_ride_the_waves_bigger_gap_at_level = open ? 3 : 2;
        s.gilmo_f5a_gc_state_on_ch = open;  // read, but no row uses it
    },
    gilmo_writes,
    gilmo_ungated(),
    {
        {"j66", [](BalanceSettings& s) { s.gilmo_j66_enable_turning = true; }, {0x5CD040}},
        {"j44", [](BalanceSettings& s) { s.gilmo_j44_enable_turning = true; }, {0x5CD218}},
        {"j2a", [](BalanceSettings& s) { s.gilmo_j2a_enable_multihit = true; }, {0x5DD8F9, 0x5CF4EC}},
        {"momentum", [](BalanceSettings& s) { s.gilmo_c_series_retain_momentum = true; }, {0x5DDAE2, 0x5DDAEA, 0x5DDAFA}},
        {"recoil", [](BalanceSettings& s) { s.gilmo_c_series_disable_recoil = true; }, {0x5D1A24, 0x5D1D11, 0x5D1FB0},
         kRecoilDrops},
        {"gelkovan", [](BalanceSettings& s) { s.gilmo_gelkovan_manual_control = true; }, {0x5E2539}},
        {"parasol", [](BalanceSettings& s) { s.gilmo_manji_parasol_active_while_holding = true; }, {0x5EBEED}},
        {"single eye", [](BalanceSettings& s) { s.gilmo_eye_of_changes_multiple_c_instances = false; }, {0x5E4C06}},
        {"waves", [](BalanceSettings& s) { s.gilmo_ride_the_waves_enable_jc_version = true; }, {0x5E0690}},
        {"skillcard", [](BalanceSettings& s) { s.gilmo_butterfly_in_the_zen_temple_skillcard_c_version = true; }, {0x5DF0DD}},
        {"butterfly", [](BalanceSettings& s) { s.gilmo_butterfly_in_the_zen_temple_cancelable_on_hit = true; }, {0x5DF9D3}},
        {"gap level 3", [](BalanceSettings& s) { s.gilmo_ride_the_waves_bigger_gap_at_level = 3; }, {0x5D4DA8, 0x5D500C}},
    },
};

TEST(GilmoByteMap, EachGateWritesItsOwnRows) { expect_gates_write_their_rows(kGilmo); }

// The three computed delays stay within a byte the host sign-extends: 60 - 3 x 75 would otherwise
// write 0x79 (-135), and a max past 127 (the reader's bound, not the record's) a negative delay.
TEST(GilmoByteMap, BrainsAndFeetDelaysAreHeldToAByte) {
    struct Case {
        int32_t max, delta;
        uint8_t three_deltas, one_delta;
        int32_t threshold;
    };
    // Each case lists max, delta, the two expected delay bytes and the expected threshold. Taking
    // 60 and 25: 60 - 75 clamps to 0, 60 - 25 = 35, and the threshold 60 - 50 = 10.
    for (Case c : {Case{60, 10, 30, 50, 40}, Case{60, 75, 0, 0, 0}, Case{60, 25, 0, 35, 10}, Case{127, 0, 127, 127, 127}, Case{200, 0, 127, 127, 127}}) {
        SCOPED_TRACE(testing::Message() << c.max << " " << c.delta);
        // Gates are closed and the delays set before installing, so the installer writes bytes
        // from this case's values.
        prepare_set(kGilmo, false);
        balance_settings.gilmo_border_between_brains_and_feet_c_delay_max = c.max;
        balance_settings.gilmo_border_between_brains_and_feet_c_delay_delta = c.delta;
        nextvesk::install_balance_patches();
        EXPECT_EQ(*host::at<uint8_t>(0x5D4B61), c.three_deltas);
        EXPECT_EQ(*host::at<uint8_t>(0x5D4B84), c.one_delta);
        EXPECT_EQ(nb::gilmo_brains_and_feet_threshold, c.threshold);
    }
    // The world is reset once after the loop so later tests do not inherit this test's delay
    // options.
    reset_balance_world();
}

class GilmoHooks : public BalanceHookTest {
protected:
    void SetUp() override {
        BalanceHookTest::SetUp();
        // Gates are opened here but nothing is installed; each test calls install() after setting
        // its own options.
        kGilmo.options(balance_settings, true);
    }
};
BALANCE_MISALIGNED(GilmoHooks);

// Frame 0 must leave the zero flag set and frame 2 must leave it clear, as a frame compare against
// 0 would.
TEST_P(GilmoHooks, J66TurningComparesTheFrameWith0) {
    install();
    for (auto [frame, flags] : {std::pair{uint8_t{0}, hook::flags::zero}, {uint8_t{2}, 0u}}) {
        HostObject player;
        player.set<uint16_t>(off::frame_index, frame);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x5CD040, 0x5CD047, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {}, true);
        EXPECT_EQ(r.flags() & kArithmetic, flags);
    }
}

TEST_P(GilmoHooks, J2aStartResetsTheCountersAndTheMovement) {
    balance_settings.gilmo_j2a_reset_0_multiplier_x = 0.5f;
    balance_settings.gilmo_j2a_reset_0_multiplier_y = 0.25f;
    balance_settings.gilmo_j2a_gravity = 0.125f;
    for (bool reset : {true, false}) {
        balance_settings.gilmo_j2a_reset_movement_0_x = reset;
        balance_settings.gilmo_j2a_reset_movement_0_y = reset;
        // install() runs again inside the loop because the reset options change on each pass.
        install();
        HostObject player;
        player.set<uint32_t>(off::object_state, 3);
        player.set<uint8_t>(own::j2a_ticks, 4);
        player.set<uint8_t>(own::j2a_opponent_hit, 1);
        player.set<int16_t>(own::j2a_hits, 2);
        player.set<float>(off::speed_x, 4.0f);
        player.set<float>(off::speed_y, 8.0f);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x5DD8F9, 0x5DD957, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(player.get<uint32_t>(off::object_state), 0u);
        EXPECT_EQ(player.get<uint8_t>(own::field_194), 4);
        EXPECT_EQ(player.get<uint8_t>(own::j2a_ticks), 0);
        EXPECT_EQ(player.get<uint8_t>(own::j2a_opponent_hit), 0);
        EXPECT_EQ(player.get<int16_t>(own::j2a_hits), 0);
        EXPECT_EQ(player.get<float>(off::speed_x), reset ? 2.0f : 4.0f);
        EXPECT_EQ(player.get<float>(off::speed_y), reset ? 2.0f : 8.0f);
        EXPECT_EQ(player.get<float>(off::gravity), 0.125f);
    }
}

struct TickCase {
    const char* what;
    // The defaults are a mid-rise tick: subsequence 1, frame 1, sequence tick 7, no hit and an
    // opponent in sequence 10.
    uint16_t subsequence = 1;
    uint32_t tick = 7;
    uint16_t frame = 1;
    uint32_t hit = 0;  // +0x190
    uint8_t ticks = 0;
    int16_t hits = 0;
    uint8_t opponent_hit = 0;
    int16_t opponent_sequence = 10;
    bool landed = false;      // game_routine_487ea0
    bool routine_438c60 = false;
    bool instant = false, instant_on_hit = false;
    // After the run.
    uint32_t hit_after = 0;
    uint8_t ticks_after = 0;
    int16_t hits_after = 0;
    uint8_t opponent_hit_after = 0;
    float speed_y_after = 9.5f;  // 10 less the gravity 0.5
    Calls calls = {};            // after game_routine_487ea0
    bool effect = false;         // game_routine_439490(0x1D) before game_routine_487ea0
};

// Each table row is one tick. On the fifth tick with the hit on, ticks go back to 0 and hits go up
// by one, and the hit itself clears until the fourth hit, which keeps it. Hits stay at 4. Any
// sequence tick that is a multiple of 20 triggers effect 0x1D. An opponent in a sequence below 150
// sets the opponent-hit flag.
TEST_P(GilmoHooks, J2aTickCountsHitsEveryFifthTickUpToTheLimit) {
    sim::balance_host_answers().routine_4397f0 = 33.5f;
    const TickCase cases[] = {
        {.what = "a hit on the fifth tick", .tick = 20, .hit = 1, .ticks = 4, .hits_after = 1, .effect = true},
        {.what = "tick 10: no effect", .tick = 10},
        {.what = "tick 40: the effect again", .tick = 40, .effect = true},
        {.what = "ticks count while the hit is on", .tick = 21, .hit = 1, .ticks = 2, .hits = 3, .hit_after = 1,
         .ticks_after = 3, .hits_after = 3},
        {.what = "no count without a hit", .ticks = 2, .ticks_after = 2},
        {.what = "the fourth hit keeps the hit on", .hit = 1, .ticks = 4, .hits = 3, .hit_after = 1, .hits_after = 4},
        {.what = "the count never passes the limit", .hit = 1, .ticks = 4, .hits = 4, .hit_after = 1, .ticks_after = 4,
         .hits_after = 4},
        {.what = "an opponent in hit sequence 50", .opponent_sequence = 50, .opponent_hit_after = 1},
        {.what = "an opponent in sequence 149", .opponent_sequence = 149, .opponent_hit_after = 1},
        {.what = "an opponent in sequence 150", .opponent_sequence = 150},
        {.what = "the falling part: no gravity, the hit flag sets the hit", .subsequence = 2, .opponent_hit = 1,
         .opponent_sequence = 50, .hit_after = 1, .opponent_hit_after = 1, .speed_y_after = 10.0f},
        {.what = "landing", .landed = true,
         .calls = {{"game_routine_4636b0", {}}, {"game_routine_4397f0", {}}, {"own_slot5", {}}}},
        {.what = "landing with instant land cancel", .landed = true, .instant = true,
         .calls = {{"game_routine_4636b0", {}}, {"game_routine_4397f0", {}}, {"own_slot2", {10}}}},
        {.what = "landing after a hit, cancel on hit", .opponent_hit = 1, .landed = true, .instant_on_hit = true,
         .opponent_hit_after = 1,
         .calls = {{"game_routine_4636b0", {}}, {"game_routine_4397f0", {}}, {"own_slot2", {10}}}},
        {.what = "landing without a hit, cancel on hit", .landed = true, .instant_on_hit = true,
         .calls = {{"game_routine_4636b0", {}}, {"game_routine_4397f0", {}}, {"own_slot5", {}}}},
        {.what = "the host's other end", .routine_438c60 = true,
         .calls = {{"game_routine_438c60", {}}, {"own_slot2", {0}}}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        balance_settings.gilmo_j2a_instant_landcancel = c.instant;
        balance_settings.gilmo_j2a_instant_landcancel_on_hit = c.instant_on_hit;
        install();
        sim::fake_host().reset();
        sim::balance_host_answers().routine_487ea0 = c.landed;
        sim::character_host_answers().routine_438c60 = c.routine_438c60;
        HostObject player, opponent;
        // The landing calls are made through the player's own slots, so the vtable has to lead to
        // the fake own_slot entries.
        player.set<uint32_t>(0, sim::kOwnSlotsObjectVtable);  // the landing goes through the player's own slots
        player.set<uint32_t>(off::opponent, opponent.address());
        opponent.sequence(c.opponent_sequence);
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint32_t>(off::sequence_tick, c.tick);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint32_t>(off::object_state, c.hit);
        player.set<uint8_t>(own::j2a_ticks, c.ticks);
        player.set<int16_t>(own::j2a_hits, c.hits);
        player.set<uint8_t>(own::j2a_opponent_hit, c.opponent_hit);
        player.set<float>(off::speed_y, 10.0f);
        player.set<float>(off::gravity, 0.5f);
        player.set<float>(own::field_12c, 1.0f);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x5CF4EC, 0x5CF54B, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // The stub replays the host's load of the sequence tick into eax, so eax is the one
        // register allowed to change.
        EXPECT_EQ(r.regs.eax, c.tick);  // mov eax, [esi+0x144] replayed
        expect_registers_kept(r, in, {&sim::Registers::eax});
        EXPECT_EQ(player.get<uint32_t>(off::object_state), c.hit_after);
        EXPECT_EQ(player.get<uint8_t>(own::j2a_ticks), c.ticks_after);
        EXPECT_EQ(player.get<int16_t>(own::j2a_hits), c.hits_after);
        EXPECT_EQ(player.get<uint8_t>(own::j2a_opponent_hit), c.opponent_hit_after);
        EXPECT_EQ(player.get<float>(off::speed_y), c.speed_y_after);
        if (c.subsequence == 1) {
            EXPECT_EQ(player.get<float>(own::field_108), 0.0f);
            EXPECT_EQ(player.get<float>(own::field_10c), 135.0f);
        }
        // Landing zeroes field_12c, subsequence 1 sets it to 36, and the falling part leaves it at
        // 1.
        EXPECT_EQ(player.get<float>(own::field_12c), c.landed ? 0.0f : c.subsequence == 1 ? 36.0f : 1.0f);
        if (c.landed) {
            EXPECT_EQ(player.get<float>(off::position_y), 33.5f);
        }
        Calls want;
        if (c.effect) want.push_back({"game_routine_439490", {0x1D}});
        want.push_back({"game_routine_487ea0", {}});
        // game_routine_438c60 is called only when there was no landing; if it answers true, the
        // case's own list adds own_slot2(0).
        if (!c.landed && !c.routine_438c60) want.push_back({"game_routine_438c60", {}});
        want.insert(want.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(calls(), want);
    }
}

// Only frame 0, frame tick 0 and sequence tick 0 together are the rise's first tick; each speed
// has its own option.
TEST_P(GilmoHooks, J2aFirstTickOfTheRiseSetsItsSpeeds) {
    struct Case {
        const char* what;
        bool reset_x, reset_y;
        uint16_t frame, frame_tick;
        uint32_t tick;
        bool x_set, y_set;
    };
    const Case cases[] = {
        {"the first tick", true, true, 0, 0, 0, true, true},
        {"x alone", true, false, 0, 0, 0, true, false},
        {"y alone", false, true, 0, 0, 0, false, true},
        {"frame 1", true, true, 1, 0, 0, false, false},
        {"frame tick 1", true, true, 0, 1, 0, false, false},
        {"sequence tick 0x10000", true, true, 0, 0, 0x10000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        balance_settings.gilmo_j2a_reset_movement_1_x = c.reset_x;
        balance_settings.gilmo_j2a_reset_movement_1_y = c.reset_y;
        install();
        sim::fake_host().reset();
        HostObject player;
        player.set<uint16_t>(off::subsequence, 1);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.frame_tick);
        player.set<uint32_t>(off::sequence_tick, c.tick);
        player.set<float>(off::speed_x, 1.0f);
        player.set<float>(off::speed_y, 10.0f);
        auto r = run(0x5CF4EC, 0x5CF54B, {.esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<float>(off::speed_x), c.x_set ? balance_settings.gilmo_j2a_reset_1_speed_x : 1.0f);
        EXPECT_EQ(player.get<float>(off::speed_y), c.y_set ? balance_settings.gilmo_j2a_reset_1_speed_y : 10.0f);
        // Sequence tick 0 is a multiple of 20, so the effect call comes first.
        if (c.tick == 0) {
            EXPECT_EQ(calls().front(), (std::pair<std::string, std::vector<uint32_t>>{"game_routine_439490", {0x1D}}));
        }
    }
}

struct GelkovanCase {
    const char* what;
    int16_t owner_sequence;
    uint16_t owner_subsequence;
    float owner_x;  // the gelkovan stands at 500
    int8_t direction;
    int32_t input;
    float x_after;
    uint16_t subsequence = 0;
    uint32_t stop = 0;
    // The object's state: a stop flag that tick 0 clears, and a sequence tick that is nonzero by
    // default so the stop holds.
    uint32_t tick = 3;
};

// With the owner at 200 facing right, an input of -1 moves the gelkovan 10 toward the owner and +1
// moves it 10 away. For an owner facing left the input is mirrored. A distance of 150 blocks a
// pull but 150.5 does not. Of the C moves, only the pull is enabled.
TEST_P(GilmoHooks, GelkovanFollowsTheOwnersInputWithinItsDistances) {
    balance_settings.gilmo_gelkovan_control_b_dec = true;
    balance_settings.gilmo_gelkovan_control_b_inc = true;
    balance_settings.gilmo_gelkovan_control_c_dec = true;
    balance_settings.gilmo_gelkovan_control_c_inc = false;
    install();
    const GelkovanCase cases[] = {
        {"B pulls in", 500, 0, 200, 1, -1, 490},
        {"B pushes out", 502, 0, 200, 1, 1, 510},
        {"facing left, pushes out", 500, 0, 800, -1, -1, 490},
        {"not within the minimum", 500, 0, 350, 1, -1, 500},
        {"just outside the minimum", 500, 0, 349.5f, 1, -1, 490},
        {"not beyond the maximum", 502, 0, -250, 1, 1, 500},
        {"C pulls in", 503, 0, 200, 1, -1, 490},
        {"C does not push out", 501, 0, 200, 1, 1, 500},
        {"the owner in subsequence 1", 500, 1, 200, 1, -1, 500},
        {"another sequence", 504, 0, 200, 1, -1, 500},
        {"the object's own subsequence 1", 500, 0, 200, 1, -1, 500, 1},
        {"stopped", 500, 0, 200, 1, -1, 500, 0, 1},
        {"the stop is cleared at tick 0", 500, 0, 200, 1, -1, 490, 0, 1, 0},
    };
    for (const GelkovanCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostObject gelkovan, owner;
        gelkovan.set<uint32_t>(off::owner, owner.address());
        gelkovan.set<uint16_t>(off::subsequence, c.subsequence);
        gelkovan.set<uint32_t>(off::sequence_tick, c.tick);
        gelkovan.set<uint32_t>(own::manual_stop, c.stop);
        gelkovan.set<float>(off::position_x, 500);
        gelkovan.set<uint32_t>(off::object_state, 5);
        owner.sequence(c.owner_sequence);
        owner.set<uint16_t>(off::subsequence, c.owner_subsequence);
        owner.set<float>(off::position_x, c.owner_x);
        owner.set<int8_t>(off::direction, c.direction);
        owner.set<int32_t>(own::input_x, c.input);
        sim::Registers in = marked_registers(gelkovan.address());
        auto r = run(0x5E2539, 0x5E2540, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {}, true);
        EXPECT_EQ(r.flags() & hook::flags::zero, hook::flags::zero);  // cmp dword [esi+0x190], 5 replayed
        EXPECT_EQ(gelkovan.get<float>(off::position_x), c.x_after);
    }
    // An object with no owner must go on unchanged.
    HostObject orphan;
    orphan.set<float>(off::position_x, 500);
    auto r = run(0x5E2539, 0x5E2540, {.esi = orphan.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(orphan.get<float>(off::position_x), 500);
}

// Each reason costs one count: being outside the stage (x past 1380 or y below -120, never in
// subsequence 0), the host's answer, and the first frame tick of subsequence 1, where a nonzero
// sequence tick still counts. Exactly 1380 and -120 are inside.
TEST_P(GilmoHooks, BoundsCountDownOutsideTheStageAndOnTheHostsAnswer) {
    install();
    struct Case {
        const char* what;
        uint16_t subsequence;
        float x, y;
        bool routine;
        uint16_t frame;
        uint32_t tick;
        uint32_t lost;
        uint16_t frame_tick = 0;
    };
    const Case cases[] = {
        {"outside at 1380.5", 2, 1380.5f, 0, true, 0, 0, 1},
        {"outside at y -120.5", 1, 0, -120.5f, true, 0, 0, 1},
        {"at the edges", 2, 1380, 1000, false, 0, 0, 0},
        {"at the other edges", 2, -100, -120, false, 0, 0, 0},
        {"subsequence 0 is never outside", 0, 5000, 0, false, 0, 0, 0},
        {"the host's answer", 2, 0, 0, true, 0, 0, 1},
        {"the first tick of subsequence 1", 1, 0, 0, false, 0, 0x10000, 1},
        {"both", 1, 0, 0, true, 0, 0, 2},
        {"subsequence 1 later", 1, 0, 0, false, 1, 0, 0},
        {"subsequence 1, a later tick of frame 0", 1, 0, 0, false, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::character_host_answers().routine_438c60 = c.routine;
        HostObject object;
        object.set<uint16_t>(off::subsequence, c.subsequence);
        object.set<float>(off::position_x, c.x);
        object.set<float>(off::position_y, c.y);
        object.set<uint16_t>(off::frame_index, c.frame);
        object.set<uint32_t>(off::sequence_tick, c.tick);
        object.set<uint16_t>(off::frame_tick, c.frame_tick);
        object.set<uint32_t>(own::countdown, 10);
        sim::Registers in = marked_registers(object.address());
        auto r = run(0x5E28A2, 0x5E293F, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(object.get<uint32_t>(own::countdown), 10 - c.lost);
    }
}

// A held parasol in state 4 gets parasol_state 5 and field_194 99, and its object_state is
// cleared.
TEST_P(GilmoHooks, ParasolHeldStaysActive) {
    install();
    HostObject parasol;
    parasol.set<uint32_t>(off::object_state, 4);
    sim::Registers in = marked_registers(parasol.address());
    auto r = run(0x5EBEED, 0x5EBEF4, in);
    ASSERT_TRUE(r.reached) << r.describe();
    expect_registers_kept(r, in);
    EXPECT_EQ(parasol.get<uint8_t>(own::parasol_state), 5);
    EXPECT_EQ(parasol.get<uint8_t>(own::field_194), 99);
    EXPECT_EQ(parasol.get<uint32_t>(off::object_state), 0u);
}

// The host path is skipped only with a strength of at least 1.0, an owner in 551 or 553,
// subsequence 0 and frame 0. A skip resumes at 0x5E4C21 and any other case at 0x5E4C0C.
TEST_P(GilmoHooks, EyeOfChangesSkipsTheHostPathOnlyForItsOwnersFirstFrame) {
    install();
    struct Case {
        const char* what;
        float strength;
        int16_t owner_sequence;
        uint16_t owner_subsequence, owner_frame;
        bool skips;
    };
    const Case cases[] = {
        {"551 at its first frame", 1.0f, 551, 0, 0, true},  {"553", 2.0f, 553, 0, 0, true},
        {"a weak eye", 0.99f, 551, 0, 0, false},            {"552", 1.0f, 552, 0, 0, false},
        {"subsequence 1", 1.0f, 551, 1, 0, false},          {"frame 1", 1.0f, 553, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostObject eye, owner, record;
        eye.set<uint32_t>(off::owner, owner.address());
        eye.set<uint32_t>(own::eye_record, record.address());
        record.set<float>(own::eye_strength, c.strength);
        owner.sequence(c.owner_sequence);
        owner.set<uint16_t>(off::subsequence, c.owner_subsequence);
        owner.set<uint16_t>(off::frame_index, c.owner_frame);
        sim::Registers in = marked_registers(eye.address());
        auto r = run(0x5E4C06, c.skips ? 0x5E4C21 : 0x5E4C0C, in);
        ASSERT_TRUE(r.reached) << r.describe();
        if (c.skips) {
            expect_registers_kept(r, in);
        } else {
            EXPECT_EQ(r.regs.ecx, owner.address());  // mov ecx, [esi+0x398] only on the host's path
            expect_registers_kept(r, in, {&sim::Registers::ecx});
        }
    }
    // An eye without a record still has to reach the host path.
    HostObject without_record;
    auto r = run(0x5E4C06, 0x5E4C0C, {.esi = without_record.address()});
    EXPECT_TRUE(r.reached) << r.describe();
}

// The move starts only with a positive B level, C and D levels of 0 or less, and a cancel level
// the host accepts (-1 here). It passes 543 and bx sign-extended (-16). The started count goes up
// only on the first use.
TEST_P(GilmoHooks, RideTheWavesStartsTheJcVersionWithBx) {
    install();
    struct Case {
        const char* what;
        int8_t level_6a6, level_6aa, level_6ae;
        int16_t cancel_level;
        uint8_t used;
        bool starts;
    };
    const Case cases[] = {
        {"the B level alone", 1, 0, 0, -1, 0, true},   {"already used", 3, -1, 0, -1, 1, true},
        {"no B level", 0, 0, 0, -1, 0, false},          {"a C level", 1, 1, 0, -1, 0, false},
        {"a D level", 1, 0, 1, -1, 0, false},           {"the host refuses", 1, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        HostObject player, cancel;
        player.set<uint32_t>(off::cancel_record, cancel.address());
        cancel.set<int16_t>(off::cancel_level, c.cancel_level);
        player.set<int8_t>(own::skill_level_6a6, c.level_6a6);
        player.set<int8_t>(own::skill_level_6aa, c.level_6aa);
        player.set<int8_t>(own::skill_level_6ae, c.level_6ae);
        player.set<uint8_t>(own::air_move_used, c.used);
        player.set<uint32_t>(own::air_moves_started, 4);
        player.set<uint16_t>(own::waves_compare, 0x1234);
        sim::Registers in = marked_registers(player.address());
        in.ebx = 0xABCDFFF0;  // bx = -16
        // ebp matches waves_compare, so the replayed word compare sets the zero flag.
        in.ebp = 0x1234;
        auto r = run(0x5E0690, c.starts ? site::waves_started : site::waves_host_path, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {}, true);
        EXPECT_EQ(r.flags() & hook::flags::zero, hook::flags::zero);  // cmp word [esi+0x8A8], bp replayed
        EXPECT_EQ(nb::gilmo_waves_argument, -16);
        auto started = sim::fake_host().calls_to("game_routine_487ba0");
        ASSERT_EQ(started.size(), c.starts ? 1u : 0u);
        if (c.starts) {
            EXPECT_EQ(started[0].args, (std::vector<uint32_t>{543, static_cast<uint32_t>(-16)}));
            EXPECT_EQ(sim::fake_host().calls_to("game_routine_483ce0").size(), 1u);
            EXPECT_EQ(player.get<uint8_t>(own::air_move_used), 1);
        }
        EXPECT_EQ(player.get<uint32_t>(own::air_moves_started), c.starts && !c.used ? 5u : 4u);
    }
}

// The replaced call returns 999 for move 520 in sequence 521 with a nonzero subsequence and an
// opponent below 150. Otherwise it forwards q to game_routine_489610 and returns that answer, -2
// here.
TEST_P(GilmoHooks, ButterflyIsCancelableOnHit) {
    install();
    sim::balance_host_answers().routine_489610 = -2;
    struct Case {
        const char* what;
        int q;
        int16_t sequence;
        uint16_t subsequence;
        int16_t opponent_sequence;
        uint32_t result;
    };
    const Case cases[] = {
        {"cancelable", 520, 521, 1, 50, 999},
        {"opponent in 149", 520, 521, 3, 149, 999},
        {"opponent in 150", 520, 521, 1, 150, static_cast<uint32_t>(-2)},
        {"subsequence 0", 520, 521, 0, 50, static_cast<uint32_t>(-2)},
        {"another sequence", 520, 522, 1, 50, static_cast<uint32_t>(-2)},
        {"another move asked", 521, 521, 1, 50, static_cast<uint32_t>(-2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        HostObject player, opponent;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.sequence(c.sequence);
        player.set<uint16_t>(off::subsequence, c.subsequence);
        opponent.sequence(c.opponent_sequence);
        sim::Registers in = marked_registers(player.address());
        in.ecx = player.address();
        auto r = run(0x5DF9D3, 0x5DF9D8, in, {static_cast<uint32_t>(c.q)});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, c.result);
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);  // the callee removed q
        EXPECT_EQ(r.regs.ebx, in.ebx);
        EXPECT_EQ(r.regs.esi, in.esi);
        EXPECT_EQ(r.regs.edi, in.edi);
        EXPECT_EQ(r.regs.ebp, in.ebp);
        auto asked = sim::fake_host().calls_to("game_routine_489610");
        ASSERT_EQ(asked.size(), c.result == 999 ? 0u : 1u);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].self, player.address());
            EXPECT_EQ(asked[0].args, std::vector<uint32_t>{static_cast<uint32_t>(c.q)});
        }
    }
}

// The host code at either address reads the compare's flags, whatever flags it had before the site.
TEST_P(GilmoHooks, BrainsAndFeetCompareTheFrameTickWithTheThresholdAndKeepEdx) {
    install();
    struct Case {
        int16_t tick;
        uint32_t resume;
    };
    // Ticks 40 and 41 go on at 0x5D28DB and 39 does not, so the threshold here is 40. -1 counts as
    // below it, so the compare is signed.
    for (Case c : {Case{40, 0x5D28DB}, Case{41, 0x5D28DB}, Case{39, 0x5D4B79}, Case{-1, 0x5D4B79}}) {
        for (uint32_t flags : kEntryFlagStates) {
            HostObject object;
            object.set<int16_t>(off::frame_tick, c.tick);
            sim::Registers in = marked_registers(object.address(), flags);
            auto r = run(0x5D4B6C, c.resume + sim::kFlagReaderSize, in);
            ASSERT_TRUE(r.reached) << c.tick << " " << flags << " " << r.describe();
            expect_registers_kept(r, in, {}, true);
        }
    }
}

TEST_P(GilmoHooks, OperandsReadTheCellsAndFields) {
    install();
    balance_settings.gilmo_dosk_initial_vector_x = -1.5f;
    const std::pair<uint32_t, double> reads[] = {
        {0x5E6F1F, -1.5},
        {0x5D72EE, nb::once_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>()},
        {0x5D730C, nb::once_minus_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>()},
        {0x5D2D2A, nb::once_int_widened<&BalanceSettings::gilmo_bewitching_bait_b_offset_y>()},
        {0x5D347E, nb::once_int_widened<&BalanceSettings::gilmo_bewitching_bait_c_offset_y>()},
    };
    // The two cells must be a value and its exact negation, with the absolute one never negative.
    EXPECT_GE(nb::once_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>(), 0.0f);
    EXPECT_EQ(nb::once_minus_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>(), -nb::once_absolute<&BalanceSettings::gilmo_flesh_dismantler_b_underground_speed>());
    // Each operand is run through the host's own fld, so the value checked is the one the host
    // actually loads.
    for (auto [operand, value] : reads) {
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
}

}  // namespace
