// Dervil's hook set: its rows by gate, and every stub and body run from its site.
#include "host/characters/dervil.h"
#include "nextvesk/balance/characters/dervil_hooks.h"
#include "nextvesk/balance/replayed_code.h"
#include "set_gates.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::dervil;
namespace x86 = asmjit::x86;

// Dervil's rows for the options `s`, as its gates let them through.
std::vector<Expect> dervil_writes(const BalanceSettings& s) {
    // Each add_group call appends its rows only when its gate is true, so groups passed `true` are
    // always written whatever the options are.
    std::vector<Expect> out;
    add_group(out, s.dervil_6a_pull_in_on_block, {jump(0x64780F)});
    add_group(out, s.dervil_c_series_c_graze_resistance, {nop_run(0x65A68D, 2), nop_run(0x65A69D, 5)});
    // Only the low byte of the bullet HP option reaches the host: an option of 300 would write 44
    // here.
    add_group(out, true, {fixed(0x65A8FC, low8(s.dervil_c_series_6c_bullet_hp))});
    add_group(out, s.dervil_c_series_c_multiple_instances, {jump(0x65A6AB)});
    // Both operand rows point at nb::dervil_three; BoundSpiritsReadThreeAndStartActive shows the
    // host's fld at each reads 3.0 through them.
    add_group(out, s.dervil_bound_spirits_active_on_creation,
              {pointer(0x64C8A4, &nb::dervil_three), pointer(0x64C9A4, &nb::dervil_three), jump(0x6632DA)});
    add_group(out, s.dervil_j6a_instant_land_cancel, {nop_run(0x647F19, 7), nop_run(0x647F24, 13)});
    add_group(out, s.dervil_c_series_jc_land_cancel_delay, {jump(0x64A92F)});
    // The heal amount goes in as one byte at two sites, next to the two FPU jumps, all ungated;
    // these five sites are the always-written list in kDervil below.
    add_group(out, true,
              {fixed(0x65E7F0, low8(s.dervil_scythe_of_exorcism_heal_amount)),
               fixed(0x65E7F7, low8(s.dervil_scythe_of_exorcism_heal_amount)), jump(0x64FF0A), jump(0x64FF64)});
    add_group(out, s.dervil_flow_of_the_river_remove_landing_recovery, {jump(0x6539DD)});
    return out;
}
// Registration runs during static initialisation; the bool only lets it sit at namespace scope.
const bool dervil_registered = register_set_writes("dervil", dervil_writes);

// Fields in order: a setter that opens or closes every gate, the row function, the sites written
// with all gates closed, and one group per gate naming the sites that gate alone adds.
// EachGateWritesItsOwnRows holds these lists against dervil_writes.
const SetGates kDervil = {
    [](BalanceSettings& s, bool open) {
        // The gates set here are the non-constant ones in dervil_writes; the two `true` groups
        // need none.
        s.dervil_6a_pull_in_on_block = open;
        s.dervil_c_series_c_graze_resistance = open;
        s.dervil_c_series_c_multiple_instances = open;
        s.dervil_bound_spirits_active_on_creation = open;
        s.dervil_j6a_instant_land_cancel = open;
        s.dervil_c_series_jc_land_cancel_delay = open;
        s.dervil_flow_of_the_river_remove_landing_recovery = open;
    },
    dervil_writes,
    {0x65A8FC, 0x65E7F0, 0x65E7F7, 0x64FF0A, 0x64FF64},
    {
        {"pull-in", [](BalanceSettings& s) { s.dervil_6a_pull_in_on_block = true; }, {0x64780F}},
        {"graze", [](BalanceSettings& s) { s.dervil_c_series_c_graze_resistance = true; }, {0x65A68D, 0x65A69D}},
        {"multiple C", [](BalanceSettings& s) { s.dervil_c_series_c_multiple_instances = true; }, {0x65A6AB}},
        {"bound spirits", [](BalanceSettings& s) { s.dervil_bound_spirits_active_on_creation = true; },
         {0x64C8A4, 0x64C9A4, 0x6632DA}},
        {"j6a land cancel", [](BalanceSettings& s) { s.dervil_j6a_instant_land_cancel = true; }, {0x647F19, 0x647F24}},
        {"jc land cancel", [](BalanceSettings& s) { s.dervil_c_series_jc_land_cancel_delay = true; }, {0x64A92F}},
        {"landing recovery", [](BalanceSettings& s) { s.dervil_flow_of_the_river_remove_landing_recovery = true; },
         {0x6539DD}},
    },
};

// Each group's sites must be exactly what its gate adds to the closed rows, so a row moved between
// gates must be moved in both places.
TEST(DervilByteMap, EachGateWritesItsOwnRows) { expect_gates_write_their_rows(kDervil); }

class DervilHooks : public BalanceHookTest {
protected:
    // Gates are opened before install_balance_patches, since the installer writes only the rows
    // the options let through at that moment.
    void SetUp() override {
        BalanceHookTest::SetUp();
        kDervil.options(balance_settings, true);
        nextvesk::install_balance_patches();
    }
};
BALANCE_MISALIGNED(DervilHooks);

struct PullCase {
    const char* what;
    uint16_t subsequence, frame, tick;
    int16_t opponent_sequence;
    // x_after and speed_after are the opponent's position and speed once the hook has run.
    float opponent_x;     // the dervil stands at 100
    float x_after, speed_after;
};

// Reading the table: from tick t of the frame the pull takes 3 - t steps of +3, so tick 0 gives
// 300 + 9 = 309 and tick 2 gives 303; ticks 3 and later give no step. Sequences 150 to 167 count
// as blocking, and only frame 5 of subsequence 0 or frame 2 of subsequence 1 pulls. Where the hook
// does not run the speed stays 7.
TEST_P(DervilHooks, PullInMovesABlockingOpponentByTheTicksLeftInTheFrame) {
    // With Dervil at 100, an opponent at 150 is exactly at this distance and one at 140 is inside
    // it; both keep their place and get a speed of 1.5 / 4 = 0.375.
    balance_settings.dervil_6a_pull_in_min_distance = 50.0f;
    balance_settings.dervil_6a_pull_in_multiplier = 2.0f;
    // Opponent facing -1; step h = 1.5, so one tick moves it by -1 * 1.5 * 2 = -3: position_x -= -3.
    const PullCase cases[] = {
        {"tick 0: three steps", 0, 5, 0, 150, 300, 309, 0},
        {"subsequence 1, frame 2", 1, 2, 2, 167, 300, 303, 0},
        {"tick 3: no step", 0, 5, 3, 155, 300, 300, 0},
        {"tick 4 pulls, never pushes", 0, 5, 4, 155, 300, 300, 0},
        {"tick 9 pulls, never pushes", 1, 2, 9, 155, 300, 300, 0},
        {"inside the distance: a quarter of the step", 0, 5, 0, 160, 140, 140, 0.375f},
        {"at the distance: a quarter of the step", 0, 5, 0, 160, 150, 150, 0.375f},
        {"sequence 168 is not blocking", 0, 5, 0, 168, 300, 300, 7},
        {"sequence 149 is not blocking", 0, 5, 0, 149, 300, 300, 7},
        {"frame 4", 0, 4, 0, 150, 300, 300, 7},
        {"subsequence 1, frame 5", 1, 5, 0, 150, 300, 300, 7},
    };
    for (const PullCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostObject player, opponent, hit;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<uint32_t>(own::hit_record, hit.address());
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<float>(off::position_x, 100);
        player.set<uint32_t>(own::field_75c, 0);
        hit.set<float>(own::hit_pull, 1.5f);
        opponent.sequence(c.opponent_sequence);
        opponent.set<int8_t>(off::direction, -1);
        opponent.set<float>(off::position_x, c.opponent_x);
        opponent.set<float>(off::speed_x, 7);
        sim::Registers in = marked_registers(player.address(), 0x202 | hook::flags::carry);
        // The run stops 7 bytes past the site, where the host instruction after the replaced
        // compare starts.
        auto r = run(0x64780F, 0x647816, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(opponent.get<float>(off::position_x), c.x_after);
        EXPECT_EQ(opponent.get<float>(off::speed_x), c.speed_after);
        expect_registers_kept(r, in, {}, true);
        EXPECT_EQ(r.flags() & kArithmetic, hook::flags::zero);  // cmp dword [esi+0x75C], 0 replayed
    }
    // The replayed compare reads the whole dword: 0x10000 is not 0.
    HostObject player;
    // The low word is zero but the dword is not, so a word-sized compare would wrongly set the
    // zero flag.
    player.set<uint32_t>(own::field_75c, 0x10000);
    auto r = run(0x64780F, 0x647816, marked_registers(player.address(), 0x202 | hook::flags::zero));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.flags() & kArithmetic, 0u);
}

// With frame 5 and sequence 150, only the null pointers keep the opponent at 500, so both the
// missing hit record and the missing opponent are shown to skip the pull.
TEST_P(DervilHooks, PullInSkipsWithoutOpponentOrHitRecord) {
    HostObject player, opponent;
    player.set<uint16_t>(off::frame_index, 5);
    opponent.sequence(150);
    opponent.set<float>(off::position_x, 500);
    for (bool with_opponent : {false, true}) {
        player.set<uint32_t>(off::opponent, with_opponent ? opponent.address() : 0);  // the hit record stays null
        auto r = run(0x64780F, 0x647816, {.esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(opponent.get<float>(off::position_x), 500);
    }
}

// The stub must hand back the owner in eax and its sequence in ecx. The sequence -2 coming back as
// 0xFFFE shows it is widened with zeros, not with the sign.
TEST_P(DervilHooks, MultipleCBulletsGoOnWithTheOwnerAndItsSequence) {
    HostObject bullet, owner;
    bullet.set<uint32_t>(off::owner, owner.address());
    owner.sequence(-2);  // 0xFFFE, zero-extended
    sim::Registers in = marked_registers(bullet.address());
    auto r = run(0x65A6AB, 0x65E383, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, owner.address());
    EXPECT_EQ(r.regs.ecx, 0xFFFEu);
    expect_registers_kept(r, in, {&sim::Registers::eax, &sim::Registers::ecx});
}

TEST_P(DervilHooks, BoundSpiritsReadThreeAndStartActive) {
    for (uint32_t operand : {0x64C8A4u, 0x64C9A4u}) {
        // Each operand lies 2 bytes into a 6-byte fld, so the run covers that one instruction.
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<double>(*r.st0), 3.0);
    }
    HostObject spirit;
    sim::Registers in = marked_registers(spirit.address());
    // At the spawn site the stub must set both spirit bytes to 1 and leave every register as it
    // found it.
    auto r = run(0x6632DA, 0x6632E1, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(spirit.get<uint8_t>(own::spirit_active), 1);
    EXPECT_EQ(spirit.get<uint8_t>(own::spirit_state), 1);
    expect_registers_kept(r, in);
}

// Subsequences 0 and 1 from frame 6 on resume at 0x64A93B and anything else at 0x64A954. Every
// case is run under each entry flag state.
TEST_P(DervilHooks, JcLandCancelFromFrame6OfTheFirstTwoSubsequences) {
    struct Case {
        uint16_t subsequence, frame;
        uint32_t resume;
    };
    // Both compares are unsigned: a subsequence or frame with its top bit set is a large one. The host
    // code on either side of its own frame compare reads that compare's flags (not below where it
    // goes on, below where it jumps), whatever flags it had before the site and whichever field
    // refused: a subsequence past 1 with a frame past the host's own limit still reads below.
    for (Case c : {Case{0, 6, 0x64A93B}, Case{1, 9, 0x64A93B}, Case{1, 5, 0x64A954}, Case{2, 6, 0x64A954},
                   Case{2, 9, 0x64A954}, Case{0xFFFF, 6, 0x64A954}, Case{0, 0x8000, 0x64A93B}}) {
        for (uint32_t flags : kEntryFlagStates) {
            HostObject player;
            player.set<uint16_t>(off::subsequence, c.subsequence);
            player.set<uint16_t>(off::frame_index, c.frame);
            sim::Registers in = marked_registers(player.address(), flags);
            // The stop sits kFlagReaderSize past the resume address, so the run has to go through
            // the code at the address this case expects.
            auto r = run(0x64A92F, c.resume + sim::kFlagReaderSize, in);
            ASSERT_TRUE(r.reached) << c.subsequence << " " << c.frame << " " << flags << " " << r.describe();
            expect_registers_kept(r, in, {}, true);
        }
    }
}

// The host loaded a value onto the FPU before the site: the stub stores it and pushes the opponent's
// x in its place.
TEST_P(DervilHooks, OpponentPositionReplacesTheDiscardedFpuValue) {
    const float loaded = 42.5f;
    // The assembled fld takes the absolute address of `source`, so it needs static storage with a
    // fixed address.
    static float source;
    source = loaded;
    // Each site is 6 bytes long, so execution resumes 6 bytes past it.
    for (auto [site, resume] : {std::pair{0x64FF0Au, 0x64FF10u}, {0x64FF64u, 0x64FF6Au}}) {
        // The scratch code puts a value on the FPU and then jumps to the site, which is how the
        // host arrives there.
        sim::place_code(sim::kScratchCode, [&](x86::Assembler& a) {
            a.fld(x86::dword_ptr(u32(&source)));
            a.jmp(asmjit::imm(site));
        });
        HostObject player, opponent;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<float>(off::position_x, 10);
        opponent.set<float>(off::position_x, 777.25f);
        nb::fpu_scratch_cell = 0;
        sim::Registers in = marked_registers(player.address());
        auto r = run(sim::kScratchCode, resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(nb::fpu_scratch_cell, loaded);
        // The FPU must end up empty, and the opponent's x must go onto the stack as a 4-byte float
        // instead.
        EXPECT_EQ(r.fpu_depth, 0);
        float pushed;
        uint32_t word = r.stack_word(0);
        std::memcpy(&pushed, &word, 4);
        EXPECT_EQ(pushed, 777.25f);
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        // esp is moved back past the pushed word so that the register check at the next line
        // compares it with its entry value.
        r.regs.esp += 4;
        expect_registers_kept(r, in);
    }
}

TEST_P(DervilHooks, LandingRecoveryCallsTheOwnSlot2With10) {
    HostObject player;
    // The fake host is reset so the call count below includes only this run.
    sim::fake_host().reset();
    sim::Registers in = marked_registers(player.address());
    auto r = run(0x6539DD, 0x6539E6, in);
    ASSERT_TRUE(r.reached) << r.describe();
    auto seen = sim::fake_host().calls_to("game_object_base_slot2");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].self, player.address());
    EXPECT_EQ(seen[0].args, std::vector<uint32_t>{10});
    expect_registers_kept(r, in);
}

}  // namespace
