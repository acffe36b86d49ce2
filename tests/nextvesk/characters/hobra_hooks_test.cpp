// Hobra's hook set: its rows by gate, and every stub and body run from its site.
#include "host/characters/hobra.h"
#include "nextvesk/balance/characters/hobra_hooks.h"
#include "set_gates.h"
#include "sim/host/host_character_routines.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::hobra;
namespace site = host::sites::hobra;

// Hobra's rows for the options `s`, as her gates let them through.
std::vector<Expect> hobra_writes(const BalanceSettings& s) {
    // Rows are collected in site order, and each add_group call pairs one gate condition with the
    // rows that sit behind it.
    std::vector<Expect> out;
    add_group(out, s.hobra_dial_a_aaa_drop_fix, {jump(0x5F2214)});
    add_group(out, s.hobra_2a_enable_chain, {jump(0x60B7CC)});
    add_group(out, s.hobra_2a_enable_charge, {jump(0x5F1537)});
    add_group(out, s.hobra_da_split_second_hit, {jump(0x5F1951)});
    // This group's condition is the literal true, so its jump is among the rows for every set of
    // options, whatever hobra_j6a_disable_recoil holds. That option only gates the separate site
    // at 0x5F1AC7.
    add_group(out, true, {jump(0x5F1C7F)});
    add_group(out, s.hobra_j6a_disable_recoil, {jump(0x5F1AC7)});
    add_group(out, s.hobra_c_series_enable_bounce, {jump(0x60C84A)});
    // The group opens on a non-zero delay, not on a flag, and low8 keeps only the low byte of the
    // delay as the byte written. For example, 77 is written as the single byte 77.
    add_group(out, s.hobra_c_series_explosion_delay != 0, {fixed(0x60C901, low8(s.hobra_c_series_explosion_delay))});
    // This group is always present. Its four immediates are written from the current settings even
    // when they are zero: the two le16 values fill word operands and the two low8 values fill byte
    // operands.
    add_group(out, true,
              {fixed(0x5F4F5F, le16(s.hobra_spectre_dense_c_delay)), fixed(0x5F4F72, le16(s.hobra_spectre_dense_b_charge_suspend)),
               jump(0x5F4F7A), fixed(0x5F4BF4, low8(s.hobra_spectre_dense_b_delay)),
               fixed(0x5F4C03, low8(s.hobra_spectre_dense_c_charge_suspend)), jump(0x5F4C2C)});
    // When the armor option is set, this group writes a run of 42 nops starting at its site.
    add_group(out, s.hobra_spectre_dense_c_disable_armor, {nop_run(0x5EE748, 42)});
    add_group(out, s.hobra_gnome_thin_cancelable_if_wisp_hits, {jump(0x60F5C5)});
    // As with the explosion delay, a zero duration leaves the site alone. A non-zero duration is
    // written as its low 16 bits, so 0x10203 becomes 0x0203.
    add_group(out, s.hobra_missing_purple_power_duration != 0,
              {fixed(0x5FFB9C, le16(s.hobra_missing_purple_power_duration))});
    // These pointer rows write addresses of balance_settings fields, not their values. A later
    // change to a field is therefore read by the host without reinstalling.
    add_group(out, true,
              {pointer(0x5FF282, &balance_settings.hobra_missing_purple_power_walking_speed),
               pointer(0x5FF90A, &balance_settings.hobra_missing_purple_power_jump_speed_y),
               pointer(0x5FF916, &balance_settings.hobra_missing_purple_power_jump_gravity),
               pointer(0x5FF928, &nb::once_widened<&BalanceSettings::hobra_missing_purple_power_jump_speed_x>())});
    return out;
}
// Registers the row builder under "hobra" during static initialisation. The bool only gives the
// call a place to run.
const bool hobra_registered = register_set_writes("hobra", hobra_writes);

// The table has four parts: a switch that sets every gated option open or shut, the row builder,
// the always-present sites, and per-gate entries. Each per-gate entry sets one option and names
// the sites that option alone should add.
const SetGates kHobra = {
    [](BalanceSettings& s, bool open) {
        s.hobra_dial_a_aaa_drop_fix = open;
        s.hobra_2a_enable_chain = open;
        s.hobra_2a_enable_charge = open;
        s.hobra_da_split_second_hit = open;
        s.hobra_j6a_disable_recoil = open;
        s.hobra_c_series_enable_bounce = open;
        s.hobra_c_series_explosion_delay = open ? 77 : 0;
        s.hobra_spectre_dense_c_disable_armor = open;
        s.hobra_gnome_thin_cancelable_if_wisp_hits = open;
        s.hobra_missing_purple_power_duration = open ? 0x10203 : 0;  // the immediate takes the low 16 bits
    },
    hobra_writes,
    {0x5F1C7F, 0x5F4F5F, 0x5F4F72, 0x5F4F7A, 0x5F4BF4, 0x5F4C03, 0x5F4C2C, 0x5FF282, 0x5FF90A, 0x5FF916, 0x5FF928},
    {
        {"drop fix", [](BalanceSettings& s) { s.hobra_dial_a_aaa_drop_fix = true; }, {0x5F2214}},
        {"chain", [](BalanceSettings& s) { s.hobra_2a_enable_chain = true; }, {0x60B7CC}},
        {"charge", [](BalanceSettings& s) { s.hobra_2a_enable_charge = true; }, {0x5F1537}},
        {"dash attack", [](BalanceSettings& s) { s.hobra_da_split_second_hit = true; }, {0x5F1951}},
        {"j6a recoil", [](BalanceSettings& s) { s.hobra_j6a_disable_recoil = true; }, {0x5F1AC7}},
        {"bounce", [](BalanceSettings& s) { s.hobra_c_series_enable_bounce = true; }, {0x60C84A}},
        {"explosion delay", [](BalanceSettings& s) { s.hobra_c_series_explosion_delay = 77; }, {0x60C901}},
        {"armor", [](BalanceSettings& s) { s.hobra_spectre_dense_c_disable_armor = true; }, {0x5EE748}},
        {"wisp", [](BalanceSettings& s) { s.hobra_gnome_thin_cancelable_if_wisp_hits = true; }, {0x60F5C5}},
        {"purple duration", [](BalanceSettings& s) { s.hobra_missing_purple_power_duration = 0x10203; }, {0x5FFB9C}},
    },
};

// Runs the shared gate-to-row check over kHobra's options, builder, always-present sites and
// per-gate entries.
TEST(HobraByteMap, EachGateWritesItsOwnRows) { expect_gates_write_their_rows(kHobra); }

class HobraHooks : public BalanceHookTest {
protected:
    void SetUp() override {
        BalanceHookTest::SetUp();
        // Every hook test starts with all gates open. The delay and duration options therefore
        // hold 77 and 0x10203 unless a test changes them.
        kHobra.options(balance_settings, true);
    }
};
BALANCE_MISALIGNED(HobraHooks);

TEST_P(HobraHooks, DropFixComparesTheFrameWith1) {
    // Each iteration builds its own player, so no frame value carries over from the previous run.
    install();
    // The frame's low byte alone is compared: 0x101 is frame 1 to the host.
    for (auto [frame, flags] : {std::pair{uint16_t{1}, hook::flags::zero}, {uint16_t{0}, hook::flags::carry | hook::flags::sign},
                                {uint16_t{0x101}, hook::flags::zero}}) {
        HostObject player;
        player.set<uint16_t>(off::frame_index, frame);
        sim::Registers in = marked_registers(player.address(), 0x202);
        auto r = run(0x5F2214, 0x5F221B, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {}, true);
        // Worked flags for the byte compare with 1: frame 1 gives 1−1=0, so zero is set. Frame 0
        // gives 0−1=0xFF, so a borrow sets carry and bit 7 sets sign. Frame 0x101 has low byte 1
        // and gives zero just like frame 1.
        EXPECT_EQ(r.flags() & kArithmetic, flags);
    }
}

TEST_P(HobraHooks, ChainGoesOnIn303OrPushes303) {
    install();
    // Both 302 and −303 must take the push path, so only an exact signed 303 counts as already in
    // 303.
    for (int16_t sequence : {int16_t{303}, int16_t{302}, int16_t{-303}}) {
        HostObject player;
        player.sequence(sequence);
        sim::Registers in = marked_registers(player.address());
        bool in_303 = sequence == 303;
        auto r = run(0x60B7CC, in_303 ? site::chain_in_303 : site::chain_start_303, in);
        ASSERT_TRUE(r.reached) << sequence << " " << r.describe();
        EXPECT_EQ(r.regs.ecx, player.address());
        if (!in_303) {
            EXPECT_EQ(r.stack_word(0), 303u);
            // Pops the pushed 303 so the esp comparison on the next line matches the entry stack.
            r.regs.esp += 4;
        }
        expect_registers_kept(r, in, {&sim::Registers::ecx});
    }
}

TEST_P(HobraHooks, ChargeReleasesOnlyAChargedThirdFrame) {
    install();
    // frame_index is a word and +0x7F4 a byte: the bytes beside them (frame_tick, +0x7F5) take no part.
    struct Case {
        uint16_t frame, tick;
        uint8_t ready, beside_ready;
        uint32_t resume;
    };
    // A frame of 0x103 is not frame 3, because the whole word is compared. A tick of 0xFFFF still
    // releases, because the tick is never read. A 0xFF in the byte after charge_ready does not
    // make an unready charge count as ready.
    for (Case c : {Case{2, 0, 1, 0, site::charge_other_frame}, Case{3, 0, 0, 0, site::charge_not_ready},
                   Case{3, 0, 1, 0, site::charge_released}, Case{0x103, 0, 1, 0, site::charge_other_frame},
                   Case{3, 0xFFFF, 1, 0, site::charge_released}, Case{3, 0, 0, 0xFF, site::charge_not_ready}}) {
        // Both facings are run so the spawn offset and the direction argument are checked with
        // either sign.
        for (int8_t d : {int8_t{1}, int8_t{-1}}) {
            // The fake host's call log is cleared per run, so the empty check and the two-call
            // check see only this hook's calls.
            sim::fake_host().reset();
            HostObject player;
            player.set<uint16_t>(off::frame_index, c.frame);
            player.set<uint16_t>(off::frame_tick, c.tick);
            player.set<uint8_t>(own::charge_ready, c.ready);
            player.set<uint8_t>(own::charge_ready + 1, c.beside_ready);
            player.set<int8_t>(off::direction, d);
            player.set<float>(off::position_x, 500.5f);
            player.set<float>(off::position_y, 20.25f);
            sim::Registers in = marked_registers(player.address());
            auto r = run(0x5F1537, c.resume, in);
            ASSERT_TRUE(r.reached) << c.frame << " " << r.describe();
            expect_registers_kept(r, in, {}, true);
            if (c.resume != site::charge_released) {
                EXPECT_TRUE(sim::fake_host().calls.empty());
                continue;
            }
            auto seen = sim::fake_host().calls;
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[0].routine, "game_object_base_slot5");
            EXPECT_EQ(seen[0].self, player.address());
            EXPECT_EQ(seen[1].routine, "game_routine_438ce0");
            EXPECT_EQ(seen[1].self, player.address());
            // Worked arguments for d=1: x becomes 500.5+34=534.5, y becomes 20.25+40=60.25, and
            // direction is passed as 1. For d=−1, x becomes 466.5 and the direction word is −1 as
            // int32.
            EXPECT_EQ(seen[1].args, (std::vector<uint32_t>{62, sim::f32_bits(500.5f + 34.0f * d), sim::f32_bits(60.25f),
                                                           static_cast<uint32_t>(int32_t{d}), 1}));
        }
    }
}

// The host code at the first two addresses reads the flags of the host's own compare of the frame
// with 3 (not equal, equal), whatever flags it had before the site.
TEST_P(HobraHooks, ChargeHandsOnTheFlagsOfTheFrameCompare) {
    install();
    // Frames 2 and 4 must end at the not-equal resume and frame 3 at the equal one. Each is tried
    // under every entry flag state, so leftover flags cannot steer the branch.
    for (auto [frame, resume] : {std::pair{uint16_t{2}, 0x5F1565u}, {uint16_t{4}, 0x5F1565u}, {uint16_t{3}, 0x5F1541u}}) {
        for (uint32_t flags : kEntryFlagStates) {
            HostObject player;
            player.set<uint16_t>(off::frame_index, frame);
            sim::Registers in = marked_registers(player.address(), flags);
            auto r = run(0x5F1537, resume + sim::kFlagReaderSize, in);
            ASSERT_TRUE(r.reached) << frame << " " << flags << " " << r.describe();
            expect_registers_kept(r, in, {}, true);
        }
    }
}

// One row of the dash-attack table: the player's state before the run, what the fake host answers,
// and the expected speed, hit state and calls afterwards.
struct DashCase {
    const char* what;
    uint16_t subsequence, frame, tick;
    bool routine_true;
    uint32_t hit;  // +0x190
    uint8_t follow_up;
    int8_t input, input_alt;
    float speed_after;
    // These are the expected calls with their arguments, in order. The leading game_routine_438c60
    // call made in subsequences 0 and 1 is checked separately.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> calls;  // besides game_routine_438c60
    uint32_t hit_after;
    int8_t direction = 1;
    uint16_t host_moves_to = 0;  // non-zero: game_routine_438c60 moves the player to this subsequence
};

TEST_P(HobraHooks, DashAttackSplitsIntoTwoHits) {
    install();
    using Calls = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
    const Calls none;
    // Worked speeds: a slow-down takes 3.0 to 2.4, and 0.5 ends at 0.0 rather than going negative.
    // A forward input is one whose sign matches the direction, either input_x or input_x_alt. It
    // calls slot 3 with 1 and clears the hit state to 0.
    const DashCase cases[] = {
        {"first hit ends on the host's answer", 0, 5, 0, true, 0, 0, 0, 0, 3.0f, {{"game_object_base_slot2", {0}}}, 0},
        {"first hit, frame 5 tick 0: effect and slow down", 0, 5, 0, false, 0, 0, 0, 0, 2.4f, {{"game_routine_439490", {0x1C}}}, 0},
        {"first hit, frame 5 tick 1: slow down, no effect", 0, 5, 1, false, 0, 0, 0, 0, 2.4f, none, 0},
        {"the host moves the first hit on to the second", 0, 5, 0, false, 0, 0, 0, 0, 3.0f, {{"game_object_base_slot2", {0}}}, 0,
         1, 1},
        {"first hit before frame 5: nothing", 0, 4, 0, false, 0, 0, 0, 0, 3.0f, none, 0},
        {"first hit slows to 0, not below", 0, 6, 1, false, 0, 0, 0, 0, 0.0f, none, 0},
        {"hit without follow-up stops", 0, 6, 1, false, 1, 0, 1, 0, 3.0f, none, 1},
        {"hit with forward input: second hit", 0, 6, 1, false, 1, 1, 1, 0, 3.0f, {{"game_object_base_slot3", {1}}}, 0},
        {"hit with forward alternative input", 0, 6, 1, false, 1, 1, -1, 2, 3.0f, {{"game_object_base_slot3", {1}}}, 0},
        {"hit with backward input slows down", 0, 6, 1, false, 1, 1, -1, 0, 2.4f, none, 1},
        {"facing left, forward input", 0, 6, 1, false, 1, 1, -1, 0, 3.0f, {{"game_object_base_slot3", {1}}}, 0, -1},
        {"facing left, forward alternative input", 0, 6, 1, false, 1, 1, 0, -2, 3.0f, {{"game_object_base_slot3", {1}}}, 0, -1},
        {"facing left, backward inputs slow down", 0, 6, 1, false, 1, 1, 1, 1, 2.4f, none, 1, -1},
        {"second hit ends on the host's answer", 1, 8, 0, true, 0, 0, 0, 0, 3.0f, {{"game_object_base_slot2", {0}}}, 0},
        {"second hit starts at 8", 1, 0, 0, false, 0, 0, 0, 0, 8.0f, none, 0},
        {"second hit, frame 6 tick 0: effect, no slow down", 1, 6, 0, false, 0, 0, 0, 0, 3.0f, {{"game_routine_439490", {0x1D}}}, 0},
        {"second hit, frame 6 tick 1: nothing", 1, 6, 1, false, 0, 0, 0, 0, 3.0f, none, 0},
        {"second hit slows from frame 7", 1, 7, 3, false, 0, 0, 0, 0, 2.4f, none, 0},
        {"other subsequences", 2, 7, 0, false, 0, 0, 0, 0, 3.0f, none, 0},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        // Each case sets the fake host's answers for game_routine_438c60 before the player is
        // built: its return value, and the subsequence it moves the player to.
        sim::character_host_answers().routine_438c60 = c.routine_true;
        sim::character_host_answers().routine_438c60_moves_to_subsequence = c.host_moves_to;
        HostObject player;
        player.set<uint32_t>(0, sim::kOwnSlotsObjectVtable);  // the host's base methods, not the player's own
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<int8_t>(off::direction, c.direction);
        // Only the case with this exact name starts at 0.5, so that it can show the floor at 0.
        // Every other case starts at 3.0.
        player.set<float>(off::speed_x, c.what == std::string("first hit slows to 0, not below") ? 0.5f : 3.0f);
        player.set<uint32_t>(off::object_state, c.hit);
        player.set<uint8_t>(own::dash_follow_up, c.follow_up);
        player.set<int8_t>(own::input_x, c.input);
        player.set<int8_t>(own::input_x_alt, c.input_alt);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x5F1951, 0x5F19F5, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_FLOAT_EQ(player.get<float>(off::speed_x), c.speed_after);
        EXPECT_EQ(player.get<uint32_t>(off::object_state), c.hit_after);
        auto seen = calls();
        // Subsequences 0 and 1 must call game_routine_438c60 first. That call is checked and
        // removed, so c.calls lists only what follows. Subsequence 2 is expected to make no calls
        // at all.
        if (c.subsequence < 2) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front().first, "game_routine_438c60");
            seen.erase(seen.begin());
        }
        EXPECT_EQ(seen, c.calls);
    }
}

TEST_P(HobraHooks, J6aRecoilSetsGravityAlwaysAndSpeedsUnlessDisabled) {
    // The world is reset and the hooks reinstalled on each pass, because the disable option
    // decides whether the gated skip site is installed.
    for (bool disabled : {false, true}) {
        reset_balance_world();
        balance_settings.hobra_j6a_recoil_x = -2.5f;
        balance_settings.hobra_j6a_recoil_y = 4.5f;
        balance_settings.hobra_j6a_recoil_gravity = 0.75f;
        balance_settings.hobra_j6a_disable_recoil = disabled;
        install();
        HostObject player;
        player.set<float>(off::speed_x, 1.0f);
        player.set<float>(off::speed_y, 1.0f);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x5F1C7F, 0x606122, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(player.get<float>(off::speed_x), disabled ? 1.0f : -2.5f);
        EXPECT_EQ(player.get<float>(off::speed_y), disabled ? 1.0f : 4.5f);
        // Gravity is set from the settings on both passes. Only the two speeds keep their old 1.0
        // when recoil is disabled.
        EXPECT_EQ(player.get<float>(off::gravity), 0.75f);
        if (disabled) {
            // The gated site is only installed on the disabled pass, so only that pass checks that
            // it runs straight through to 0x5F1B06.
            auto skip = run(0x5F1AC7, 0x5F1B06, in);
            ASSERT_TRUE(skip.reached) << skip.describe();
            expect_registers_kept(skip, in);
        }
    }
}

TEST_P(HobraHooks, CBulletsTurnOnceAtTheStageEdges) {
    install();
    struct Case {
        const char* what;
        int16_t owner_sequence;
        uint16_t frame;
        uint32_t tick;
        int32_t latched;  // +0x36C before the run
        uint32_t bounced;
        float x;
        int8_t direction_after;
        uint32_t bounced_after;
    };
    // The sequence is latched only at frame 0, tick 0, and only for owners in 411 or 415. A
    // latched bullet turns once at x≥1280 or x≤0 and sets bounced to 1. The row with bounced 7
    // shows that latching resets it.
    const Case cases[] = {
        {"latched at creation, turns at 1280", 411, 0, 0, 0, 7, 1280.0f, -1, 1},
        {"415 turns at 0", 415, 0, 0, 0, 0, 0.0f, -1, 1},
        {"1279.9 does not turn", 411, 0, 0, 0, 0, 1279.9f, 1, 0},
        {"0.1 does not turn", 411, 0, 0, 0, 0, 0.1f, 1, 0},
        {"once turned, never again", 411, 2, 9, 411, 1, 1300.0f, 1, 1},
        {"the latched sequence counts, not the owner's now", 300, 2, 9, 415, 0, -5.0f, -1, 1},
        {"other owners' bullets", 412, 0, 0, 0, 0, 1280.0f, 1, 0},
        {"frame 0 at a later tick latches nothing", 411, 0, 9, 0, 0, 1280.0f, 1, 0},
        {"tick 0 of a later frame latches nothing", 411, 2, 0, 0, 0, 1280.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostObject bullet, owner;
        bullet.set<uint32_t>(off::owner, owner.address());
        owner.sequence(c.owner_sequence);
        bullet.set<uint16_t>(off::frame_index, c.frame);
        bullet.set<uint32_t>(off::sequence_tick, c.tick);
        bullet.set<int32_t>(own::owner_sequence, c.latched);
        bullet.set<uint32_t>(own::bounced, c.bounced);
        bullet.set<float>(off::position_x, c.x);
        bullet.set<int8_t>(off::direction, 1);
        sim::Registers in = marked_registers(bullet.address());
        auto r = run(0x60C84A, 0x60C850, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        // Every case must leave 2.5 in st0, whether or not the bullet turned.
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<float>(*r.st0), 2.5f);
        EXPECT_EQ(bullet.get<int8_t>(off::direction), c.direction_after);
        EXPECT_EQ(bullet.get<uint32_t>(own::bounced), c.bounced_after);
    }
}

TEST_P(HobraHooks, ChargeComparesUseTheLow16BitsOfTheDelays) {
    // The high bits of 0x10021 are dropped, so the c compare uses 0x0021 (33). The b compare uses
    // 30 (0x001E).
    balance_settings.hobra_spectre_dense_c_charge_delay = 0x10021;
    balance_settings.hobra_spectre_dense_b_charge_delay = 30;
    install();
    struct Case {
        uint32_t site;
        sim::Registers regs;
        uint32_t resume;
    };
    // Worked compares: eax 0xFFFF0021 matches 0x0021 and ecx 0x7777001E matches 0x001E, so both
    // take the first resume. 0x22 and 0x1F differ and take the second.
    const Case cases[] = {
        {0x5F4F7A, {.eax = 0xFFFF0021}, 0x5F4F7F}, {0x5F4F7A, {.eax = 0x22}, 0x5F4FDA},
        {0x5F4C2C, {.ecx = 0x7777001E}, 0x5F4C31}, {0x5F4C2C, {.ecx = 0x1F}, 0x5F4C8C},
        // Word compares: a register whose low byte alone matches is another delay.
        {0x5F4F7A, {.eax = 0x0121}, 0x5F4FDA}, {0x5F4C2C, {.ecx = 0x011E}, 0x5F4C8C},
    };
    // The host code at either address reads the compare's flags, whatever flags it had before the site.
    for (const Case& c : cases) {
        for (uint32_t flags : kEntryFlagStates) {
            // Only the listed register is set; the others keep the default Registers values. Each
            // flag state is then run over the same registers.
            sim::Registers in = c.regs;
            in.eflags = flags;
            auto r = run(c.site, c.resume + sim::kFlagReaderSize, in);
            ASSERT_TRUE(r.reached) << std::hex << c.site << " " << flags << " " << r.describe();
            // The compares must leave eax and ecx as they came in, including their high bits.
            EXPECT_EQ(r.regs.eax, c.regs.eax);
            EXPECT_EQ(r.regs.ecx, c.regs.ecx);
        }
    }
}

TEST_P(HobraHooks, WispHitsCarryOverToItsOwner) {
    install();
    for (uint32_t state : {0u, 1u, 2u, 3u, 5u}) {
        HostObject wisp, owner;
        wisp.set<uint32_t>(off::owner, owner.address());
        wisp.set<uint32_t>(off::object_state, state);
        owner.set<uint32_t>(off::object_state, 9);
        sim::Registers in = marked_registers(wisp.address());
        auto r = run(0x60F5C5, 0x60F5CC, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {}, true);
        // Only states 1 and 2 are copied to the owner, and the owner's 9 stays for every other
        // state. Zero is expected set only for state 5.
        EXPECT_EQ(owner.get<uint32_t>(off::object_state), state == 1 || state == 2 ? state : 9u);
        EXPECT_EQ(r.flags() & hook::flags::zero, state == 5 ? hook::flags::zero : 0u);
    }
    HostObject orphan;
    orphan.set<uint32_t>(off::object_state, 1);
    // A wisp whose owner field was never set, run with its address in esi, must still reach the
    // resume address.
    auto r = run(0x60F5C5, 0x60F5CC, {.esi = orphan.address()});
    EXPECT_TRUE(r.reached) << r.describe();
}

TEST_P(HobraHooks, PurplePowerOperandsReadTheFieldsAndTheWidenedSpeed) {
    install();
    // Set after install. The row holds the field's address, so the run must read 6.5 without
    // reinstalling.
    balance_settings.hobra_missing_purple_power_walking_speed = 6.5f;
    const std::pair<uint32_t, double> reads[] = {
        {0x5FF282, 6.5}, {0x5FF90A, balance_settings.hobra_missing_purple_power_jump_speed_y},
        {0x5FF916, balance_settings.hobra_missing_purple_power_jump_gravity},
        {0x5FF928, nb::once_widened<&BalanceSettings::hobra_missing_purple_power_jump_speed_x>()}};
    for (auto [operand, value] : reads) {
        // Each run starts two bytes before a patched operand and ends just past its four bytes, so
        // only the instruction that reads the operand runs.
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << r.describe();
        // st0 is compared as a double, so the widened jump speed must match once_widened's value
        // exactly.
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
}

}  // namespace
