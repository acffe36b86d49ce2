// Every system hook run from its host site in the simulated host, entered with the host's
// registers and a misaligned stack.
#include <cmath>

#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "hook/reg_frame.h"
#include "host/player_fields.h"
#include "nextvesk/balance/system_hooks.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace off = host::offsets;
namespace fl = hook::flags;

// install applies the balance patches using the current balance_settings, so each test sets the
// options that choose a hook before calling it; the proration test changes its options after
// install, which passes only if the hook reads them each time it runs.
class SystemHooks : public BalanceHookTest {
protected:
    void install() { nextvesk::install_balance_patches(); }
};
BALANCE_MISALIGNED(SystemHooks);

// --- alternative reigeki ---------------------------------------------------------------------
struct ReigekiCase {
    // input goes into the player's input state; level is the cancel level in the player's cancel
    // record and host_level is the value the host routine answers, both compared as signed 16-bit.
    uint32_t input;
    int16_t level, host_level;
    int16_t sequence;
    uint32_t state;
    bool forced;
};

// Each case runs three times, once for each value of field_758, so one case can check the forced
// path, the flags and the registers together.
TEST_P(SystemHooks, AltReigekiForcesSequence695OnlyWhenTheHostAllowsIt) {
    const ReigekiCase cases[] = {
        {0x10000000, 3, 3, 100, 0, true},   // level equal to the host's: allowed
        {0x10000000, 4, 3, 100, 0, false},  // level above the host's
        {0x10000000, -1, 3, 100, 0, true},  // a negative level is below it (signed 16-bit)
        {0x10000000, 3, -2, 100, 0, false}, // and above a negative answer
        {0x10000001, 0, 3, 100, 0, false},  // another input
        {0x10000000, 0, 3, 300, 0, false},  // sequence 300 in state 0
        {0x10000000, 0, 3, 300, 3, false},  // ... or 3
        {0x10000000, 0, 3, 450, 1, true},   // ... but any other state
    };
    balance_settings.system_misc_alt_reigeki = true;
    install();
    for (const ReigekiCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.level << " " << c.sequence << " " << c.state);
        sim::fake_host().reset();
        // The host routine's answer is the level the cancel level must not exceed.
        sim::balance_host_answers().routine_489610 = c.host_level;
        HostObject player, record;
        player.set<uint32_t>(off::input_state, c.input);
        player.set<uint32_t>(off::cancel_record, record.address());
        record.set<int16_t>(off::cancel_level, c.level);
        player.sequence(c.sequence);
        player.set<uint32_t>(off::object_state, c.state);
        // The forced-sequence state starts at 7, so reading 0 afterwards shows the forced path ran
        // and reading 7 shows it did not.
        player.set<uint32_t>(off::forced_sequence_state, 7);
        // 0x10000 has zero low bits, so it catches a compare that looked only at a word or a byte.
        for (uint32_t field_758 : {0u, 5u, 0x10000u}) {  // the whole dword is compared
            player.set<uint32_t>(off::field_758, field_758);
            // The forced path resumes at 0x48A7CF and the refused path at 0x48A712; reaching the
            // wrong one fails `reached`.
            uint32_t resume = c.forced ? 0x48A7CF : 0x48A712;
            // Carry is set on entry, so the flag check below shows that the hook replaced the
            // host's flags instead of leaving them as they were.
            auto r = run(0x48A70B, resume, {.ecx = 0xC, .esi = player.address(), .eflags = 0x202 | fl::carry});
            ASSERT_TRUE(r.reached) << r.describe();
            // The replayed compare with 0 decides the flags the host's jump reads.
            EXPECT_EQ(r.flags() & kArithmetic, field_758 == 0 ? fl::zero : 0u);
            EXPECT_EQ(r.regs.esi, player.address());
            EXPECT_EQ(r.regs.ecx, 0xCu);
            EXPECT_EQ(r.regs.esp, r.entry_esp);
        }
        if (c.forced) {
            EXPECT_EQ(player.get<uint32_t>(off::forced_sequence_state), 0u);
            auto seen = calls();
            // The fake host is reset once per case, not once per field_758 value, so the three
            // runs add up their four calls each.
            ASSERT_EQ(seen.size(), 12u);  // three passes of four calls
            EXPECT_EQ(seen[0].first, "game_routine_489610");
            EXPECT_EQ(seen[0].second, std::vector<uint32_t>{695});
            EXPECT_EQ(seen[1].first, "game_routine_46d950");
            EXPECT_EQ(seen[2].first, "game_routine_483d60");
            EXPECT_EQ(seen[3].first, "game_object_base_slot2");
            EXPECT_EQ(seen[3].second, std::vector<uint32_t>{695});
        } else {
            EXPECT_EQ(player.get<uint32_t>(off::forced_sequence_state), 7u);
            // On the refused path the slot-2 method is never called.
            EXPECT_TRUE(sim::fake_host().calls_to("game_object_base_slot2").empty());
        }
    }
}

// The slot-2 method is the one the player had before the host calls, which may change it.
TEST_P(SystemHooks, AltReigekiReadsSlotTwoBeforeTheHostCalls) {
    balance_settings.system_misc_alt_reigeki = true;
    install();
    // After the 46d950 call the player's table points at unfilled scratch slots, so a slot-2 call
    // made through it would not be the one recorded with 695.
    sim::balance_host_answers().vtable_after_46d950 = sim::kScratchData;  // slots the host never filled
    HostObject player, record;
    player.set<uint32_t>(off::input_state, 0x10000000);
    player.set<uint32_t>(off::cancel_record, record.address());
    auto r = run(0x48A70B, 0x48A7CF, {.esi = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    auto slot2 = sim::fake_host().calls_to("game_object_base_slot2");
    ASSERT_EQ(slot2.size(), 1u);
    EXPECT_EQ(slot2[0].args, std::vector<uint32_t>{695});
}

// --- hard landing ----------------------------------------------------------------------------
TEST_P(SystemHooks, HardLandingHandsOn10For215AndEverythingElseUnchanged) {
    balance_settings.system_movement_disable_hard_landing = true;
    install();
    HostObject object;
    // Only 215 is replaced with 10; 216 and 10 reach the slot-2 method as given.
    for (auto [given, handed] : {std::pair{215u, 10u}, {216u, 216u}, {10u, 10u}}) {
        sim::fake_host().reset();
        auto r = call(0x464930, {given}, {.ecx = object.address(), .esi = 0x5E5E});
        ASSERT_TRUE(r.reached) << r.describe();
        auto slot2 = sim::fake_host().calls_to("game_object_base_slot2");
        ASSERT_EQ(slot2.size(), 1u);
        EXPECT_EQ(slot2[0].self, object.address());
        EXPECT_EQ(slot2[0].args, std::vector<uint32_t>{handed});
        EXPECT_EQ(r.regs.esi, 0x5E5Eu);
        // The callee removes the return address and its one stack argument, so esp ends 8 above
        // entry.
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 4);
    }
}

// --- proration -------------------------------------------------------------------------------
struct ProrationCase {
    // during is the proration value the host routine receives; the cases fit main_scale ×
    // proration + difference_scale × (1000 − proration) + increment, truncated and held within
    // 0..1000, or 1000 when disabled; for example 0.5 × 400 + 0.25 × 600 + 10 = 360.
    bool disable;
    float main_scale, difference_scale;
    int32_t increment;
    int16_t proration;
    int16_t during;
};

TEST_P(SystemHooks, ProrationWrapperShowsTheRoutineTheNewProrationAndPutsItBack) {
    const ProrationCase cases[] = {
        {true, 1.0f, 0.0f, 0, 600, 1000},
        {false, 1.0f, 0.0f, 0, 600, 600},
        {false, 1.0f, 0.0f, -700, 600, 0},
        {false, 2.0f, 0.0f, 0, 600, 1000},      // 1200
        {false, 60.0f, 0.0f, 0, 600, 1000},     // 36000 would wrap to a negative 16-bit value
        {false, 0.5f, 0.25f, 10, 400, 360},     // 200 + 150 + 10
        {false, 0.9995f, 0.0f, 0, 600, 599},    // 599.7 is truncated, not rounded
    };
    install();
    HostObject self, object, combo;
    // The combo counter 9 is passed through unchanged as the routine's fourth argument.
    object.set<uint32_t>(off::combo_record, combo.address());
    combo.set<uint16_t>(off::combo_counter, 9);
    for (const ProrationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.main_scale << " " << c.increment << " " << c.proration);
        sim::fake_host().reset();
        balance_settings.system_proration_disable = c.disable;
        balance_settings.system_proration_main_scale = c.main_scale;
        balance_settings.system_proration_difference_scale = c.difference_scale;
        balance_settings.system_proration_increment = c.increment;
        combo.set<int16_t>(off::combo_proration, c.proration);
        // The two values after the registers are the stack arguments, the object and 0x77, which
        // the routine receives in front of the new proration.
        auto r = run(0x47C84D, 0x47C852, {.ecx = self.address(), .esi = 0x1234}, {object.address(), 0x77});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 8);  // the callee removed both arguments
        EXPECT_EQ(r.regs.esi, 0x1234u);
        auto hit = sim::fake_host().calls_to("game_routine_47aa50");
        ASSERT_EQ(hit.size(), 1u);
        EXPECT_EQ(hit[0].self, self.address());
        EXPECT_EQ(hit[0].args, (std::vector<uint32_t>{object.address(), 0x77, static_cast<uint32_t>(c.during), 9, 0}));
        // The stored proration is put back after the call, so only the routine saw the new value.
        EXPECT_EQ(combo.get<int16_t>(off::combo_proration), c.proration);
    }
}

TEST_P(SystemHooks, ComboLimitOffShowsCounterZeroAndPutsItBack) {
    balance_settings.system_combo_limit_disable = true;
    install();
    HostObject self, object, combo;
    object.set<uint32_t>(off::combo_record, combo.address());
    combo.set<uint16_t>(off::combo_counter, 42);
    combo.set<int16_t>(off::combo_proration, 500);
    auto r = run(0x47C84D, 0x47C852, {.ecx = self.address()}, {object.address(), 1});
    ASSERT_TRUE(r.reached) << r.describe();
    // The routine sees a counter of 0 while the stored counter keeps its 42.
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_47aa50")[0].args[3], 0u);
    EXPECT_EQ(combo.get<uint16_t>(off::combo_counter), 42u);
}

TEST_P(SystemHooks, ScytheProrationMagicSpendsTheOwnersChargesBeforeTheHitForGood) {
    install();
    HostObject self, object, combo, owner;
    object.set<uint32_t>(off::combo_record, combo.address());
    object.set<uint32_t>(host::offsets::owner, owner.address());
    owner.set<uint32_t>(host::offsets::character_id, 12);
    owner.set<int16_t>(off::proration_stacks, 2);
    owner.set<float>(off::proration_multiplier, 1.0f);
    // The flags start as 0x4B; spending the charges leaves only the 0x40 bit.
    owner.set<uint8_t>(off::proration_flags, 0x0B | 0x40);
    struct Case {
        bool option;
        int16_t sequence;
        float multiplier;
        uint8_t flags;
    };
    // The multiplier expected after both charges are spent, one step per charge, computed in float
    // as the hook must be.
    float m = 0.8f;
    m = m * (1.0f + 0.1f * 1.0f) * 0.925f;
    m = m * (1.0f + 0.1f * 2.0f) * 1.025f;
    // With the option off, or on a sequence other than 856, the multiplier and the flags stay as
    // they were.
    for (Case c : {Case{false, 856, 1.0f, 0x4B}, Case{true, 855, 1.0f, 0x4B}, Case{true, 856, m, 0x40}}) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.sequence);
        sim::fake_host().reset();
        balance_settings.dervil_scythe_of_final_judgement_proration_magic = c.option;
        object.sequence(c.sequence);
        auto r = run(0x47C84D, 0x47C852, {.ecx = self.address()}, {object.address(), 1});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_FLOAT_EQ(owner.get<float>(off::proration_multiplier), c.multiplier);
        EXPECT_EQ(owner.get<uint8_t>(off::proration_flags), c.flags);
        auto hit = sim::fake_host().calls_to("game_routine_47aa50");
        ASSERT_EQ(hit.size(), 1u);
        // The routine's fifth argument carries the multiplier's float bits, so the charges are
        // spent before the hit is applied, not after it.
        EXPECT_EQ(hit[0].args[4], bits(c.multiplier)) << "the hit already sees the spent charges";
    }
}

// --- redirected operands ---------------------------------------------------------------------
TEST_P(SystemHooks, RedirectedOperandsReadTheModulesDoubles) {
    balance_settings.system_combo_correction_disable = true;
    install();
    // Each address is an instruction operand; running from two bytes before it over the
    // instruction's length leaves the loaded value in st0.
    for (uint32_t operand : {0x48A40Bu, 0x48A4FBu, 0x48A5AEu, 0x464054u, 0x464088u, 0x464098u}) {
        auto r = run(operand - 2, operand - 2 + sim::kOperandInstructionLength, {});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        // The height is the option's default widened, the correction the constant 1.0.
        EXPECT_EQ(static_cast<double>(*r.st0), operand >= 0x48A000 ? 100.0 : 1.0) << std::hex << operand;
    }
}

// --- air tech ---------------------------------------------------------------------------------
TEST_P(SystemHooks, AirTechAddsTheUntechIncrementAndMultipliesForCounterHits) {
    // install is called again for each level, because the counter-hit level is set before it.
    balance_settings.system_airtech_global_untech_increment = 3;
    for (int level : {0, 1, 2}) {
        balance_settings.system_airtech_set_counter_hit_level = level;
        install();
        HostObject frame, object;
        // The frame word at 0x24 is read through ebp by the second site.
        frame.set<int16_t>(0x24, -2);
        object.set<uint32_t>(off::field_16c, 0x16C16C);
        sim::Registers regs{.eax = 0xAAAA, .ecx = 0xCCCC, .ebx = 0xB, .ebp = frame.address(), .edi = object.address()};
        auto a = run(0x47AE8B, 0x47AE95, regs);
        ASSERT_TRUE(a.reached) << a.describe();
        // The first site leaves 1 in eax and field_16c in ecx.
        EXPECT_EQ(a.regs.eax, 1u);
        EXPECT_EQ(a.regs.ecx, 0x16C16Cu);
        auto b = run(0x47AEA7, 0x47AEAE, regs);
        ASSERT_TRUE(b.reached) << b.describe();
        // With the untech increment 3, the expected value is 4 only when the counter-hit level is
        // 1.
        EXPECT_EQ(b.regs.eax, level == 1 ? 4u : 3u);
        EXPECT_EQ(b.regs.ecx, 0xCCCCu);
        auto c = run(0x47AF34, 0x47AF3E, regs);
        ASSERT_TRUE(c.reached) << c.describe();
        EXPECT_EQ(c.regs.ecx, 1u);
        EXPECT_EQ(c.regs.eax, 0x16C16Cu);
        // The third site puts 1 in ecx and field_16c in eax, leaving ebx and esp as on entry.
        EXPECT_EQ(c.regs.ebx, 0xBu);
        EXPECT_EQ(c.regs.esp, c.entry_esp);
    }
}

// --- counter-hit framestop ----------------------------------------------------------------------
TEST_P(SystemHooks, CounterHitAddsTheFramestopAndReplaysTheFlagBit) {
    // Only the low 16 bits of 0x10005 count, so the hit stop grows from 10 to 15.
    balance_settings.system_counter_hit_framestop = 0x10005;  // the low 16 bits count
    install();
    HostObject hit, attacker;
    hit.set<uint8_t>(off::proration_flags, 0x01);
    attacker.set<int16_t>(off::hit_stop, 10);
    auto r = run(0x47AE46, 0x47AE4D, {.eax = hit.address(), .ecx = 0xC0C0, .edi = attacker.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    // The replayed flag write sets 0x20 on top of the existing 0x01.
    EXPECT_EQ(hit.get<uint8_t>(off::proration_flags), 0x21);
    EXPECT_EQ(attacker.get<int16_t>(off::hit_stop), 15);
    EXPECT_EQ(r.regs.ecx, 0xC0C0u);
    EXPECT_EQ(r.regs.eax, hit.address());
    EXPECT_EQ(r.flags() & kArithmetic, 0u);  // as the replayed `or` with a non-zero result leaves them
}

// --- dash cancel --------------------------------------------------------------------------------
TEST_P(SystemHooks, DashCancelTakesTheCancelOnlyWhenAheadAndTheStackWordIsZero) {
    // The cancel is taken (resume 0x48A2D0) only when edi is greater than the sign-extended ax and
    // the stack dword is zero; for example 5 > 4 is taken, 4 > 4 is not, and 0 > −1 is taken.
    balance_settings.system_movement_enable_dash_cancel = true;
    install();
    struct Case {
        uint32_t edi, eax, word;
        uint32_t resume;
    };
    const Case cases[] = {
        {5, 0xABCD0004, 0, 0x48A2D0},
        {5, 0xABCD0004, 1, 0x48A288},
        {5, 0xABCD0004, 0x01000000, 0x48A288},  // the stack value is a whole dword
        {4, 0xABCD0004, 0, 0x48A288},
        {0, 0x0000FFFF, 0, 0x48A2D0},  // ax = -1 sign-extended
    };
    // The code on either side of the host's `jg` reads the flags its compare left there (greater
    // where the cancel is taken, not greater where it is refused), whatever flags the host had before
    // the site and whichever test refused.
    for (const Case& c : cases) {
        for (uint32_t flags : kEntryFlagStates) {
            // The fifth stack dword is the word the site tests; the run goes on past the resume
            // address by sim::kFlagReaderSize, so the flag reading described above runs as well.
            auto r = run(0x48A281, c.resume + sim::kFlagReaderSize, {.eax = c.eax, .edi = c.edi, .eflags = flags},
                         {0, 0, 0, 0, c.word});
            ASSERT_TRUE(r.reached) << c.edi << " " << c.word << " " << flags << r.describe();
            // eax ends as ax sign-extended, for example 0xABCD0004 becomes 4 and 0xFFFF becomes
            // 0xFFFFFFFF.
            EXPECT_EQ(r.regs.eax, static_cast<uint32_t>(static_cast<int16_t>(c.eax & 0xFFFF)));
            EXPECT_EQ(r.regs.esp, r.entry_esp);
        }
    }
}

// --- air jump -----------------------------------------------------------------------------------
TEST_P(SystemHooks, AirJumpGoesOnOrEndsTheRoutineWithTheFallback) {
    // The routine goes on only with input bit 0x20, a countdown of 0, sequence 158 and field_4a0
    // of at least 200 (signed); otherwise it ends with the fallback.
    balance_settings.system_movement_enable_airjump = true;
    install();
    struct Case {
        const char* what;
        uint8_t input;
        int8_t countdown;
        int16_t sequence, field_4a0;
        bool goes_on;
    };
    const Case cases[] = {
        {"every condition", 0x20, 0, 158, 200, true},
        {"no 0x20 input", 0x04, 0, 158, 200, false},
        {"countdown running", 0x24, 1, 158, 200, false},
        {"another sequence", 0x24, 0, 159, 200, false},
        {"199 below 200", 0x24, 0, 158, 199, false},
        {"a negative value is below 200", 0x24, 0, 158, -5, false},
        {"no fallback input either", 0x20, 0, 158, 199, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        HostObject player;
        player.set<uint8_t>(off::input_flags, c.input);
        player.set<int8_t>(off::border_countdown, c.countdown);
        player.sequence(c.sequence);
        player.set<int16_t>(off::field_4a0, c.field_4a0);
        player.set<uint32_t>(off::forced_sequence_state, 7);
        if (c.goes_on) {
            auto taken = run(0x487AB0, 0x487AF0, {.ecx = player.address(), .esi = 0x5E});
            ASSERT_TRUE(taken.reached) << taken.describe();
            EXPECT_EQ(taken.regs.esi, player.address());
            // When the routine goes on, its pushed esi stays on the stack and esi holds the
            // player.
            EXPECT_EQ(taken.regs.esp, taken.entry_esp - 4);  // the routine's pushed esi is still there
            EXPECT_TRUE(calls().empty());
            continue;
        }
        // eax starts as all ones, so the check below sees that al is written on both outcomes.
        auto left = call(0x487AB0, {}, {.eax = 0xFFFFFFFF, .ecx = player.address(), .esi = 0x5E});
        ASSERT_TRUE(left.reached) << left.describe();
        EXPECT_EQ(left.regs.esi, 0x5Eu);
        EXPECT_EQ(left.regs.esp, left.entry_esp + 4);
        // The fallback needs input bit 0x04: al becomes 1, the forced state is cleared, and 46d950
        // is called, then slot 2 with 208.
        bool fallback = c.input & 0x04;
        EXPECT_EQ(left.regs.eax & 0xFF, fallback ? 1u : 0u);
        EXPECT_EQ(player.get<uint32_t>(off::forced_sequence_state), fallback ? 0u : 7u);
        auto seen = calls();
        if (fallback) {
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[0].first, "game_routine_46d950");
            EXPECT_EQ(seen[1], (std::pair<std::string, std::vector<uint32_t>>{"game_object_base_slot2", {208}}));
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
}

// --- conditional framestop --------------------------------------------------------------------
TEST_P(SystemHooks, ConditionalFramestopGivesTheDefenderTheLargerStop) {
    balance_settings.system_misc_conditional_framestop = true;
    install();
    // Two host sites share this hook, each with its own resume address.
    for (auto [site, resume] : {std::pair{0x47C204u, 0x47C21Au}, {0x47C4A6u, 0x47C4BCu}}) {
        for (int16_t defender_stop : {int16_t{3}, int16_t{30}, int16_t{-5}}) {  // the stop compares signed
            HostObject frame, a, b, record;
            frame.set<uint16_t>(0x2E, 0x1111);
            frame.set<uint16_t>(0x30, 0x2222);
            a.set<uint32_t>(off::framestop_record, record.address());
            // The attacker's record gives 12 for the attacker and 20 as the least stop for the
            // defender, so −5 and 3 become 20 while 30 stays.
            record.set<uint16_t>(0x2E, 12);
            record.set<uint16_t>(0x30, 20);
            b.set<int16_t>(off::stop_counter, defender_stop);
            auto r = run(site, resume,
                         {.eax = 0xAAAA0000, .edx = 0xDDDD0000, .ebp = frame.address(), .esi = b.address(),
                          .edi = a.address(), .eflags = 0x202 | fl::carry});
            ASSERT_TRUE(r.reached) << r.describe();
            // The low words of edx and eax are loaded from the frame words at 0x2E and 0x30,
            // keeping their high words, and carry survives.
            EXPECT_EQ(r.regs.edx, 0xDDDD1111u);
            EXPECT_EQ(r.regs.eax, 0xAAAA2222u);
            EXPECT_EQ(r.flags() & kArithmetic, fl::carry);
            EXPECT_EQ(a.get<int16_t>(off::stop_counter), 12);
            EXPECT_EQ(b.get<int16_t>(off::stop_counter), std::max<int16_t>(defender_stop, 20));
        }
    }
}

// --- border lock --------------------------------------------------------------------------------
TEST_P(SystemHooks, BorderLockFollowsTheMoveTickAndTheOpponentsSpellCard) {
    balance_settings.system_misc_border_disable_counter = true;
    install();
    struct Case {
        int16_t sequence;
        uint32_t tick;
        int8_t countdown;
        int16_t opponent_sequence;
        int8_t after;
    };
    // Each case gives sequence, tick, countdown, opponent sequence and the expected countdown; on
    // sequence 100 a positive countdown drops by one while 0 and −3 stay, and opponent sequences
    // 600 and 650 give 1, while 599 and 690 give the plain drop from 5 to 4.
    const Case cases[] = {
        {160, 4, 0, 10, 15}, {159, 0, 0, 10, 11}, {166, 1, 0, 10, 30}, {163, 20, 0, 10, -9},
        {165, 2, 0, 10, 25}, {164, 0, 0, 10, 19}, {162, 0, 0, 10, 31},
        {100, 0, 3, 10, 2},  {100, 0, 0, 10, 0},  {100, 0, -3, 10, -3}, {100, 0, 0, 650, 1}, {161, 0, 0, 600, 1},
        {100, 0, 5, 690, 4}, {100, 0, 5, 599, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << " " << c.tick << " " << int(c.countdown) << " " << c.opponent_sequence);
        HostObject player, opponent;
        player.sequence(c.sequence);
        player.set<uint32_t>(host::offsets::sequence_tick, c.tick);
        player.set<int8_t>(off::border_countdown, c.countdown);
        player.set<uint32_t>(host::offsets::opponent, opponent.address());
        opponent.sequence(c.opponent_sequence);
        auto r = run(0x487FF8, 0x488020, {.edx = 0xD, .esi = player.address(), .edi = 0xE});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<int8_t>(off::border_countdown), c.after);
        EXPECT_EQ(r.regs.eax, opponent.address());
        // The hook leaves the opponent in eax and its sequence, sign-extended, in ecx.
        EXPECT_EQ(r.regs.ecx, static_cast<uint32_t>(static_cast<int32_t>(c.opponent_sequence)));
        EXPECT_EQ(r.regs.edx, 0xDu);
        EXPECT_EQ(r.regs.edi, 0xEu);
    }
}

// --- weather, up flight, orb ---------------------------------------------------------------------
TEST_P(SystemHooks, WeatherCountsAndStopsTheTimerOnlyInClearWeather) {
    balance_settings.system_weather_disable = true;
    install();
    auto* id = host::at<uint32_t>(0x8971C0);
    auto* timer = host::at<uint16_t>(0x8971CC);
    auto* counter = host::at<uint32_t>(0x8985D8);
    // Four 0x90 bytes (NOP) are written at 0x482428 by install.
    EXPECT_EQ(hook::read_bytes(0x482428, 4), std::vector<uint8_t>(4, 0x90));
    for (uint32_t weather : {21u, 20u}) {
        *id = weather;
        *timer = 500;
        *counter = 7;
        auto r = call(0x4796A0, {}, {.eax = 0xA, .ecx = 0xC});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(*counter, 8u);
        // The counter grows from 7 to 8 for both ids, but the timer is zeroed only for id 21.
        EXPECT_EQ(*timer, weather == 21 ? 0 : 500);
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
        EXPECT_EQ(r.regs.ecx, 0xCu);
    }
}

TEST_P(SystemHooks, UpFlightSkipsToTheEndOfTheHostCheck) {
    balance_settings.system_movement_disable_up_flight = true;
    install();
    // The hook jumps straight from 0x48A64D to 0x48A6EB with eax and esp unchanged.
    auto r = run(0x48A64D, 0x48A6EB, {.eax = 0xA, .esi = 0x5E});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0xAu);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
}

TEST_P(SystemHooks, OrbLevelFourAddsItsAmount) {
    // Only the low 16 bits of 0x10006 count, so the progress grows from 100 to 106.
    balance_settings.global_crushed_orb_regen_lv_4 = 0x10006;  // the low 16 bits count
    install();
    HostObject object;
    object.set<int16_t>(off::orb_progress, 100);
    auto r = run(0x463B20, 0x463B27, {.eax = 0xA0A0A0A0, .ecx = 1, .esi = object.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(object.get<int16_t>(off::orb_progress), 106);
    EXPECT_EQ(r.regs.eax, 0xA0A0A0A0u);
}

// --- spirit-usage handler -------------------------------------------------------------------------
struct SpiritCase {
    const char* what;
    uint8_t character;
    int16_t sequence;
    int32_t shift;
    int8_t level;
    int16_t assists;
    int32_t amount, delay;
    int16_t spirit_after, delay_after;
};

TEST_P(SystemHooks, SpiritHandlerAppliesTheCharactersRules) {
    auto& s = balance_settings;
    s.vorna_patch_level = "i";
    s.system_misc_enable_spirit_usage_handler = true;
    s.vorna_returning_doll_specific_sp_delay = true;
    s.vorna_returning_doll_sp_delay = 77;
    s.vorna_spirit_sp_delay_skills = 88;
    s.vorna_spirit_flight_cost = 9;
    s.vorna_simulator_mode = true;
    s.korrish_spirit_sp_delay_b = 41;
    s.korrish_spirit_sp_delay_c = 42;
    s.korrish_spirit_sp_delay_skills = 43;
    install();
    // Worked cases: a shift of 3 on sequences 500..599 turns 400 into 400 >> 2 = 100, giving 900;
    // 66000 is taken as 66000 − 65536 = 464, giving 536; the Vorna flight amount 10 costs 9 and 5
    // costs half of 9, that is 4; a shift of 2 makes 20 into 10 before the flight rule, giving
    // 991.
    const SpiritCase cases[] = {
        {"other character: amount and delay as given", 1, 0, 0, 0, 0, 300, 50, 700, 50},
        {"spirit never below 0", 1, 0, 0, 0, 0, 2000, 50, 0, 50},
        {"the delay never decreases", 1, 0, 0, 0, 0, 100, 5, 900, 10},
        {"cost shift n-1 in 500..599", 1, 550, 3, 0, 0, 400, 5, 900, 10},
        {"cost shift from sequence 500", 1, 500, 3, 0, 0, 400, 5, 900, 10},
        {"cost shift up to sequence 599", 1, 599, 3, 0, 0, 400, 5, 900, 10},
        {"a shift of 40 keeps only the sign", 1, 550, 40, 0, 0, 400, 5, 1000, 10},
        {"no cost shift outside 500..599", 1, 600, 3, 0, 0, 400, 5, 600, 10},
        {"spirit is taken in 16 bits", 1, 0, 0, 0, 0, 66000, 5, 536, 10},
        {"vorna delay above 120 unchanged", 3, 506, 0, 0, 0, 100, 121, 900, 121},
        {"vorna returning doll 506", 3, 506, 0, 0, 0, 100, 100, 900, 77},
        {"vorna returning doll from 505", 3, 505, 0, 0, 0, 100, 100, 900, 77},
        {"vorna returning doll up to 508", 3, 508, 0, 0, 0, 100, 100, 900, 77},
        {"vorna 509: skills delay", 3, 509, 0, 0, 0, 100, 100, 900, 88},
        {"vorna delay 90 is a skill's", 3, 0, 0, 0, 0, 100, 90, 900, 88},
        {"vorna simulator: delay 60 costs nothing", 3, 0, 0, 0, 0, 100, 60, 1000, 60},
        {"vorna flight 10", 3, 0, 0, 0, 0, 10, 30, 991, 30},
        {"vorna flight 5 halves the cost", 3, 0, 0, 0, 0, 5, 30, 996, 30},
        {"the cost shift comes before the flight rule", 3, 550, 2, 0, 0, 20, 30, 991, 30},
        {"korrish 130 unchanged", 4, 0, 0, 0, 0, 100, 130, 900, 130},
        {"korrish below 48", 4, 0, 0, 0, 0, 100, 47, 900, 41},
        {"korrish below 60", 4, 0, 0, 0, 0, 100, 59, 900, 42},
        {"korrish 48 is not below 48", 4, 0, 0, 0, 0, 100, 48, 900, 42},
        {"korrish 60 is not below 60", 4, 0, 0, 0, 0, 100, 60, 900, 43},
        {"korrish up to 120", 4, 0, 0, 0, 0, 100, 120, 900, 43},
    };
    for (const SpiritCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostObject player;
        player.set<uint32_t>(host::offsets::character_id, c.character);
        player.sequence(c.sequence);
        player.set<int32_t>(off::spirit_cost_shift, c.shift);
        player.set<int8_t>(off::skill_level_6ab, c.level);
        player.set<int16_t>(off::assist_count, c.assists);
        player.set<int16_t>(off::spirit, 1000);
        player.set<int16_t>(off::spirit_delay, 10);
        auto r = call(0x47A9E0, {static_cast<uint32_t>(c.amount), static_cast<uint32_t>(c.delay)},
                      {.eax = 0xEA, .ecx = player.address(), .edi = 0xED});
        ASSERT_TRUE(r.reached) << r.describe();
        // The handler removes the return address and both arguments, 12 bytes in all.
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 8);
        EXPECT_EQ(r.regs.eax, 0xEAu);
        EXPECT_EQ(r.regs.edi, 0xEDu);
        EXPECT_EQ(player.get<int16_t>(off::spirit), c.spirit_after);
        EXPECT_EQ(player.get<int16_t>(off::spirit_delay), c.delay_after);
    }
    // With the handler on, the host's spirit routine is never called in any of the cases.
    EXPECT_TRUE(sim::fake_host().calls_to("game_consume_spirit").empty());
}

TEST_P(SystemHooks, SpiritHandlerAssistRecoveryUsesTheDivisorOfTheLevel) {
    auto& s = balance_settings;
    s.vorna_patch_level = "i";
    s.system_misc_enable_spirit_usage_handler = true;
    s.vorna_sp_dolls_assist_recovery = true;
    s.vorna_simulator_mode = true;
    s.vorna_spirit_sp_delay_skills = 50;
    install();
    struct Case {
        int8_t level;
        int16_t assists;
        int32_t delay, after;
        int16_t spirit;
    };
    const Case cases[] = {
        {2, 5, 60, 48, 1000},  // q 15, m clamped to 3; the simulator's d = 60 is looked at first
        {1, 1, 48, 47, 999},   // q 45
        {4, -2, 70, 70, 999},  // m clamped to 0
        {4, 2, 70, 48, 999},   // q 6
        {7, 2, 70, 48, 999},   // above 4: as level 4
        {0, 3, 70, 70, 999},   // no level: no recovery
        {-1, 3, 70, 70, 999},  // the level byte is signed
        {2, 3, 100, 41, 999},  // 90..120 first becomes the skills delay 50, whose row gives q 15
    };
    // Each case spends an amount of 1; spirit stays 1000 only in the first case, where the
    // simulator's delay of 60 is looked at first and costs nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.level) << " " << c.assists << " " << c.delay);
        HostObject player;
        player.set<uint32_t>(host::offsets::character_id, 3);
        player.set<int8_t>(off::skill_level_6ab, c.level);
        player.set<int16_t>(off::assist_count, c.assists);
        player.set<int16_t>(off::spirit, 1000);
        auto r = call(0x47A9E0, {1, static_cast<uint32_t>(c.delay)}, {.ecx = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<int16_t>(off::spirit_delay), c.after);
        EXPECT_EQ(player.get<int16_t>(off::spirit), c.spirit);
    }
}

TEST_P(SystemHooks, WithoutTheHandlerTheHostRoutineRuns) {
    balance_settings.vorna_patch_level = "i";
    install();
    HostObject player;
    // Without the handler option the host routine receives the arguments 30 and 60 unchanged,
    // once.
    auto r = call(0x47A9E0, {30, 60}, {.ecx = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    auto consumed = sim::fake_host().calls_to("game_consume_spirit");
    ASSERT_EQ(consumed.size(), 1u);
    EXPECT_EQ(consumed[0].args, (std::vector<uint32_t>{30, 60}));
}

}  // namespace
